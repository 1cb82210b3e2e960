// A printer on 127.0.0.1 for tests: it takes each connection's bytes as one
// job, answers PJL requests on the back channel while the job is open as a
// printer does (INFO, INQUIRE, DINQUIRE, ECHO, and the USTATUS messages it
// was asked to send), and keeps every job for the test to read. Its IEEE
// 1284 device ID carries the binary status block of a state the test sets. It listens on the
// loopback address only, on a port the system picks, and answers SNMP
// version 1 GetRequest and GetNextRequest datagrams for the values a test
// sets on a UDP port of its own. It can misbehave as printers do: close
// the connection in the middle of a job, stop reading, never close its
// side, or talk garbage on the back channel.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

// What the printer reports in the status block of its device ID: the
// block's fields, big-endian on the wire. The defaults are a ready printer
// of the own model in its normal mode with full supplies, its output bin
// and tray 1 (A4 plain paper) present.
struct PrinterStatusBlock {
  std::uint32_t status_code = 0x1101;  // class 17 index 1: idle
  std::uint16_t hardware_error_high = 0;
  std::uint16_t hardware_error_low = 0;
  std::uint8_t mode = 1;
  std::uint8_t memory_units = 16;  // of 32 MB
  std::uint16_t cover = 1;         // bit 0 clear: a cover is open
  // Toners and the CRU: level in the high byte (bits 0-6), flags in the
  // low byte (low two bits 3: nothing to report).
  std::array<std::uint16_t, 4> toners{0x6403, 0x6403, 0x6403, 0x6403};
  std::uint16_t cru = 0x6403;
  std::uint8_t cru_second = 100;
  std::uint8_t more_supplies = 0x3C;  // two more supplies, not reported
  // Bin words: the output bin, trays 1 to 4 (BinWord).
  std::array<std::uint16_t, 5> bins{0x7000, 0xB102, 0, 0, 0};
  std::uint16_t feeder = 0x2102;  // tray 1, plain, A4
  std::uint16_t options = 0;      // bit 0 duplex, bit 1 disk, bit 2 finisher, bit 14 RAM disk
  std::uint32_t jams = 0;
  std::uint8_t supply_report = 0xFF;
  std::uint8_t cru_third = 100;
  std::uint8_t buffer_unit = 4;
  std::uint8_t free_units = 200;

  // A bin word: presence (0 absent, 1 output bin, 2 and 3 trays of types 1
  // and 3), level code (2 empty, 3 loaded), media code, paper code.
  static std::uint16_t BinWord(int presence, int level, int media, int paper) {
    return static_cast<std::uint16_t>((presence << 14) | (level << 12) | (media << 7) | paper);
  }
  // The 72 bytes, and the device ID's "STS:" value: 96 base64 characters
  // with a separator before the first group and before the last (98).
  std::array<std::uint8_t, 72> Bytes() const;
  std::string Field() const;
};

class PrinterSimulator {
 public:
  PrinterSimulator();
  ~PrinterSimulator();
  PrinterSimulator(const PrinterSimulator&) = delete;
  PrinterSimulator& operator=(const PrinterSimulator&) = delete;

  // The TCP port it listens on (127.0.0.1).
  std::uint16_t Port() const { return port_; }

  // Answers `reply` whenever a line of the job begins with `request` (after
  // any universal exit sequence), e.g. "@PJL INFO STATUS".
  void Answer(const std::string& request, const std::string& reply);

  // Its IEEE 1284 device ID, as the port hands it out: the fields set with
  // SetDeviceId, followed by "STS:" and the status block once one is set.
  std::string DeviceId() const;
  void SetDeviceId(const std::string& id);
  void SetStatus(const PrinterStatusBlock& status);
  void ClearStatus();

  // What its PJL replies say. The display text and status code go out in
  // INFO STATUS and, to a subscriber (USTATUS DEVICE=ON), as an unsolicited
  // USTATUS DEVICE whenever they change while a job is connected.
  void SetDisplay(const std::string& text, int code = 10001, bool online = true);
  void SetPageCount(long pages);
  void SetVariable(const std::string& name, const std::string& value);  // INQUIRE, INFO VARIABLES
  void SetConfig(const std::string& lines);                             // INFO CONFIG body
  void SetLanguage(const std::string& language);                        // DINQUIRE LANG
  void SetServiceTag(const std::string& tag);                           // INFO SERVICETAG
  // Sends bytes on the back channel of the job connected now, unasked.
  void Say(const std::string& bytes);

  // SNMP: the UDP port (127.0.0.1) and the values it answers by OID text
  // ("1.3.6.1..."): a text as OCTET STRING, a number as INTEGER. Silent:
  // every datagram goes unanswered. Requests() counts the datagrams taken.
  std::uint16_t SnmpPort() const { return snmp_port_; }
  void SnmpText(const std::string& oid, const std::string& value);
  void SnmpInteger(const std::string& oid, long value);
  void SetSnmpSilent(bool silent);
  // Junk: every request is answered with an empty datagram and a few bytes
  // that are no SNMP message.
  void SetSnmpJunk(bool junk);
  // Forgets what it answers at this OID (the device ID's place too): a
  // request for it is refused with noSuchName from then on.
  void SnmpForget(const std::string& oid);
  // Answers only requests with this community, as an agent does (the
  // others go unanswered); empty: any community.
  void SetSnmpCommunity(const std::string& community);
  size_t SnmpRequests();
  // Answers the device ID (as above, always the current one) at this OID.
  void SnmpDeviceIdAt(const std::string& oid);
  // Keeps a job table under this entry OID, as printers do: each job with
  // a job identifier ("@PJL SET JOBATTR="@JCID=...") gets a row n as soon
  // as that line arrives: the identifier at <entry>.3.n, its state at
  // <entry>.9.n, processing (5) while the job comes, and once it has come
  // whole 17 (printed) unless SetJobRowStates says other. A job cut short
  // keeps its row processing.
  void SnmpJobTableAt(const std::string& entry_oid);
  // Rows 1 to `count` of earlier jobs (other identifiers, printed); a new
  // job's row follows them.
  void SnmpOldJobs(size_t count);
  // Rows 1 to `rows` of earlier jobs, in a table that numbers its rows
  // round a ring of that many (as the job-monitoring MIB lets an agent
  // wrap its job index): a new job takes the row after the last, back at 1
  // past `rows`, in place of the earlier job there.
  void SnmpRingTable(size_t rows);
  // The states a new job's row shows once the job has come whole, one per
  // request for it, the last kept ({5}: processing for good; {5, 5, 17}:
  // processing at two looks, printed at the third).
  void SetJobRowState(long state) { SetJobRowStates({state}); }
  void SetJobRowStates(const std::vector<long>& states);
  // The identifier of the job's row is cleared once the row has been read,
  // as some printers do while a job comes (its row is known by its place).
  void ClearRowIdentifierWhenRead();
  // A second row carrying a job's identifier, right after its own (a
  // stored or reprinted copy, as printers list them), processing while the
  // job comes and showing `states` once it has come whole (one per request
  // for it, the last kept).
  void SetSecondRow(const std::vector<long>& states);
  // How the agent answers requests for the job table's objects (with a job
  // table set): as any other, refused with noSuchName (an SNMP view that
  // leaves the table out), with genErr, or not at all.
  enum class TableAnswer { kAnswer, kRefused, kError, kSilent };
  void SetJobTableAnswer(TableAnswer answer);
  // With a job table, the agent also answers its up-time counter
  // (sysUpTime, 1.3.6.1.2.1.1.3.0): three seconds for each status look
  // since it started, or since a restart (Phase), counted on from
  // SetUpTime's value (hundredths of a second: a printer up 248 days and
  // more counts past 2^31), round past 2^32 - 1 to 0 as agents' counters
  // go; a restart counts from 0.
  void SetUpTime(std::uint32_t hundredths);
  //
  // What the printer does once a job has come whole, before its row shows
  // the job's end (SetJobRowStates) and it takes the next connection (a
  // printer takes one at a time; the next waits in its backlog): phases
  // one after the other, each `looks` status looks long (requests for its
  // device ID, which the language monitor makes every few seconds, so that
  // minutes of printing take the same few looks whatever the machine's
  // speed). Meanwhile the job's own row shows `row`, its status block
  // `status` (with `has_status`), and with `silent` its agent answers
  // nothing (its device ID asked counts as a look all the same). A phase
  // with `restart` begins with the printer restarting: its job table
  // emptied, its up-time counter back at 0 unless `keep_up_time`, then rows
  // of other hosts' jobs appended (one for each state in `others`, their
  // names empty with `others_unnamed`, as printers clear them while a job
  // goes) and,
  // with `relisted`, the job listed again under its own identifier on a
  // row after them (its row from then on). A `held` phase lasts, however
  // many looks, until Proceed(): for a test that must see what the sender
  // makes of it before the printer moves on.
  struct Phase {
    size_t looks = 0;
    long row = 5;
    bool has_status = false;
    PrinterStatusBlock status{};
    bool silent = false;
    bool restart = false;
    bool keep_up_time = false;
    std::vector<long> others{};
    bool others_unnamed = false;
    bool relisted = false;
    bool held = false;
  };
  // The phases of the job that comes `index`-th (from 0).
  void AfterJob(size_t index, const std::vector<Phase>& phases);
  // Ends the `held` phase under way (or the next one to begin).
  void Proceed();

  // After `answered` SNMP requests have been answered, every later one is
  // refused with noSuchName, or with `silent` left unanswered.
  void SnmpFailAfter(size_t answered, bool silent);
  // The answer to the first SNMP request is lost, or sent `milliseconds`
  // late on the platform clock (the requests after it are answered at once).
  void LoseFirstSnmpAnswer() { LoseSnmpAnswer(1); }
  void DelayFirstSnmpAnswer(unsigned milliseconds) { DelaySnmpAnswers(1, 1, milliseconds); }
  // The answer to request `n` (from 1) is lost; the answers to requests
  // `first` to `last` are sent `milliseconds` late on the platform clock.
  void LoseSnmpAnswer(size_t n);
  void DelaySnmpAnswers(size_t first, size_t last, unsigned milliseconds);

  // Faults, for the jobs that connect from now on: close the connection
  // once a job has `bytes` bytes; stop reading once it has `bytes` (the
  // sender's writes then stall) until Release(); keep the connection open
  // after the sender has closed its side until Release(); end every job,
  // once it has read it whole, with a reset instead of an orderly close;
  // send `bytes` on the back channel as soon as a job connects.
  void CloseAfter(size_t bytes);
  void StallAfter(size_t bytes);
  // Closes its side in order (FIN) once a job has `bytes`, and reads no
  // more of it.
  void CloseInOrderAfter(size_t bytes);
  // Reading paced by the printer's status looks (SNMP requests for its
  // device ID, which the language monitor makes every few seconds), so
  // that the pace is the same whatever the machine's speed and in whatever
  // process the sender runs: after every `burst` bytes a pause of
  // `pause_looks` looks (at most `pauses` pauses, 0: no limit), its device
  // ID showing `while_paused` during a pause when `paused_status`; no more
  // than `bytes_per_look` a look (0: no limit); a receive buffer of
  // `receive_buffer` bytes (0: the system's).
  //
  // `pause_real_ms`, when set, makes a pause last that long on the host's
  // clock instead: for a sender whose status looks wait for its writes
  // (a printer that stops reading while a write is under way). Rows using
  // it keep the pause far below the sender's time-out, so that the verdict
  // does not hang on the host's speed.
  struct Pace {
    size_t burst = 0;
    size_t pause_looks = 0;
    unsigned pause_real_ms = 0;
    size_t pauses = 0;
    bool paused_status = false;
    PrinterStatusBlock while_paused{};
    size_t bytes_per_look = 0;
    int receive_buffer = 0;
  };
  void SetPace(const Pace& pace);
  void NeverClose();
  void ResetAtEnd();
  // Ends the faults above, the pace and what the printer does once it has
  // a job (AfterJob), for the job under way and those to come: a test that
  // has its verdict on the sender lets the printer read to the end, so
  // that it keeps what the sender left it whatever the sender did (the
  // printer's looks stop with the sender's status queries).
  void Release();
  void GreetWith(const std::string& bytes);

  // The jobs received so far, whole (each ends when the peer closes).
  std::vector<std::string> Jobs();
  // How each job's connection ended, in order: "closed" (the sender closed
  // in order), "reset" (the sender reset it), "printer" (the printer ended
  // it: a fault set up above).
  std::vector<std::string> Ends();
  // Bytes of the job connected now (0 when none is).
  size_t Receiving();
  // Waits until job `index` (from 0) is complete and answers it.
  std::string AwaitJob(size_t index);
  // The replies sent so far, in order; a reply counts once it is sent.
  std::vector<std::string> Replies();
  void AwaitReplies(size_t count);

 private:
  void Run();
  void Serve(int fd);
  // A printer's own answer to a PJL line of a job (empty: none), and what
  // the line subscribes to.
  std::string ReplyTo(const std::string& request);
  std::string DeviceStatusReply(const char* kind);
  void AnswerSnmp();
  // The phases of the job that just came whole (index `index`), then its
  // row's end.
  void RunPhases(size_t index);
  // Sets the states a job's row shows once the job has come whole. Called
  // with lock_ held.
  void EndRow(const std::string& row, const std::vector<long>& states);
  // The row a new job takes (".n"), round the ring of a ring table. Called
  // with lock_ held.
  std::string NextRow();
  // Sends a held SNMP answer once it is due; the poll wait until then (ms,
  // -1: none held).
  int SendHeldSnmp();
  bool Released();

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, std::string> answers_;
  std::string device_id_;
  std::vector<std::string> jobs_;
  std::vector<std::string> replies_;
  int snmp_fd_ = -1;
  std::uint16_t snmp_port_ = 0;
  std::map<std::string, std::string> snmp_texts_;
  std::map<std::string, long> snmp_numbers_;
  bool snmp_silent_ = false;
  bool snmp_junk_ = false;
  std::string snmp_community_;
  size_t receiving_ = 0;
  size_t snmp_requests_ = 0;
  size_t close_after_ = 0;
  size_t stall_after_ = 0;
  bool never_close_ = false;
  bool released_ = false;
  bool proceed_ = false;  // Proceed() called for the held phase
  std::string greeting_;
  bool has_status_ = false;
  PrinterStatusBlock status_;
  std::string display_ = "Ready";
  int display_code_ = 10001;
  bool online_ = true;
  unsigned display_serial_ = 0;
  long page_count_ = 0;
  std::map<std::string, std::string> variables_;
  std::string config_;
  std::string language_ = "ENGLISH";
  std::string service_tag_ = "VRN640X";
  std::string said_;  // bytes to send unasked on the open connection
  std::string device_id_oid_;
  std::string job_table_oid_;
  size_t job_rows_ = 0;
  std::vector<long> job_row_states_{17};
  bool clear_row_identifier_ = false;
  // States still to show of rows of ended jobs, by state OID.
  std::map<std::string, std::vector<long>> row_scripts_;
  // Row identifiers to clear once read, by identifier OID.
  std::map<std::string, bool> clear_when_read_;
  size_t close_in_order_after_ = 0;
  Pace pace_{};
  size_t device_id_looks_ = 0;
  std::vector<std::string> ends_;
  size_t snmp_answered_ = 0;
  size_t snmp_fail_after_ = 0;  // 0: never
  bool snmp_fail_silent_ = false;
  // Answers by number (from 1): lost (-1) or held this long (ms); the
  // others go at once.
  std::map<size_t, long> answer_fates_;
  struct HeldAnswer {
    std::string bytes;
    std::vector<unsigned char> to;  // the requester's address
    unsigned long long until = 0;   // platform tick count
  };
  std::vector<HeldAnswer> held_;
  bool reset_at_end_ = false;
  std::string job_identifier_;  // of the job connected now
  std::string job_row_;         // its row in the job table (".n"), once listed
  std::string second_row_;      // the second row carrying its identifier
  std::vector<long> second_row_states_;
  TableAnswer table_answer_ = TableAnswer::kAnswer;
  std::map<size_t, std::vector<Phase>> phases_;  // by job index
  bool phase_silent_ = false;
  bool whole_ = false;       // the last job served came to its end
  size_t up_time_base_ = 0;  // the look the up-time counter counts from
  std::uint32_t up_time_start_ = 0;  // and its value then
  size_t ring_rows_ = 0;             // rows of a ring table (0: none)
  // Subscriptions of the job connected now.
  bool ustatus_device_ = false;
  bool ustatus_job_ = false;
};

}  // namespace vorn::testing
