// The PJL reply parser: replies the printer sends on the back channel to
// the monitor's status subscriptions and queries (a first line naming the
// kind, field lines, a closing form feed), taken in whatever pieces the
// reads deliver, turned into status items and job tracking.
#pragma once
#include "lm_module.h"

#include <string_view>

struct LmPortContext;
struct LmPjlParser;

// Dispatch and handler results.
constexpr DWORD kLmPjlComplete = 5;
constexpr DWORD kLmPjlPartial = 6;

// Results of LmHandlePjlReply.
enum LmPjlResult : int {
  kLmPjlReplyDone = 0,      // a reply completed; the cursor stands after its form feed
  kLmPjlReplyWaiting = 1,   // incomplete: the reader keeps the text from the cursor
  kLmPjlReplyStop = 2,      // nothing more to parse
  kLmPjlReplyDiscarding = 6,  // text up to the cursor is dropped; dropping goes on
};

// Bit of the reader flags a completed INFO VARIABLES reply sets.
constexpr DWORD kLmReaderVariablesSeen = 0x80000000;

LmPjlParser* LmCreatePjlParser();
void LmFreePjlParser(LmPjlParser* parser);
// Back to idle; with free_scratch the job information under construction
// goes too.
void LmResetPjlParser(LmPjlParser* parser, bool free_scratch);

// Parses one reply of `text` from *cursor (bytes, NUL bytes included) with
// the port's parser; moves *cursor as far as it consumed. With publish a
// completed reply is published (items, error reset, port status).
int LmHandlePjlReply(std::string_view text, size_t* cursor, LmPortContext* port,
                     DWORD* reader_flags, bool publish);

// The steps of the job replies, for the job table of network printers read
// over SNMP: a job's start, its end, and the job id the job information
// under construction is for.
void LmPjlJobStarted(LmPortContext* port);
void LmPjlJobEnded(LmPortContext* port);
void LmPjlJobNamed(LmPortContext* port, DWORD job_id);
