// The port context: one per port the spooler opens through the monitor,
// stacked on the port monitor's own port; the port kinds and time-outs, the
// calls into the port monitor, and the writers with their retries.
#pragma once
#include "lm_module.h"
#include "lm_nodes.h"
#include "lm_status.h"

constexpr DWORD kLmPortSignature = 0x4F50;

// State flags.
constexpr DWORD kLmJobActive = 0x1;
constexpr DWORD kLmPollRequested = 0x2;
constexpr DWORD kLmPollRunning = 0x4;
constexpr DWORD kLmHeaderWritten = 0x10;
constexpr DWORD kLmHeaderPending = 0x20;
constexpr DWORD kLmOwnDocOpen = 0x40;
constexpr DWORD kLmOwnModelDevice = 0x80;
constexpr DWORD kLmCancelled = 0x200;
constexpr DWORD kLmSkipNextEndDoc = 0x1000;
constexpr DWORD kLmNoAnswer = 0x2000;
constexpr DWORD kLmBookkeepingDone = 0x40000;
constexpr DWORD kLmJobDeleting = 0x100000;
constexpr DWORD kLmCancelInProgress = 0x800000;
constexpr DWORD kLmManagerEnded = 0x4000000;
constexpr DWORD kLmJobUnknown = 0x10000000;
constexpr DWORD kLmClosing = 0x40000000;

// Port kinds.
constexpr DWORD kLmPortOpen = 0x1;
constexpr DWORD kLmPortParallel = 0x2;
constexpr DWORD kLmPortBidi = 0x4;
constexpr DWORD kLmPortSerial = 0x10;
constexpr DWORD kLmPortOther = 0x20;
constexpr DWORD kLmPortRedirected = 0x40;
constexpr DWORD kLmPortNetwork = 0x100;

constexpr DWORD kLmMaxPortThreads = 16;
constexpr DWORD kLmTailBytes = 80;
constexpr DWORD kLmNameChars = 80;

// Job languages found by sniffing the job's first bytes.
constexpr LONG kLmLanguageUnknown = 0;
constexpr LONG kLmLanguagePostScript = 1;
constexpr LONG kLmLanguagePclXl = 2;
constexpr LONG kLmLanguageOther = -1;

// A job sent but not yet retired.
struct LmJobEntry {
  DWORD job_id;
  char job_identifier[kLmNameChars + 1];
  char second_name[kLmNameChars + 1];
  LmPrinterNode* node;
  DWORD flags;  // kLmEntryStartPublished, kLmEntryFinished, ...
  LmJobEntry* next;
  // The job's identifier as its header named it (kept when the entry's
  // job identifier is cleared at its first report): a network printer's
  // job table lists the job under it.
  char identity[kLmNameChars + 1];
  // The job's row in a network printer's job table (".n", the index arcs
  // after the column): the first row that carried the identifier; its
  // number stands in for the job while that row's name is empty. Empty
  // before the job is listed, once its row is gone and once the table
  // went back (a restart may give the number to another job).
  char table_row[40];
  // The row's final state when it is not printed (canceled, aborted).
  LONG final_state;
  // What the spooler was last told of the job from the table
  // (kLmToldNothing, a row state, or one of the kLmTold values below).
  LONG told;
  // The row was seen at some look: a look without it finds it gone.
  DWORD row_seen;
};
constexpr LONG kLmToldNothing = 0;
constexpr LONG kLmToldGone = -1;
constexpr LONG kLmToldSilent = -2;
constexpr LONG kLmToldNoTable = -3;
constexpr DWORD kLmEntryStartPublished = 0x1;
constexpr DWORD kLmEntryFinished = 0x8;
// Every byte of the job reached the printer (its port's document ended
// whole): only from then on does an idle printer say anything of it.
constexpr DWORD kLmEntryDelivered = 0x10;

struct LmJobInfoHistory;
struct LmPjlParser;

// Values of the device decoded from its status block and device ID, which
// the "LM_" device values answer.
constexpr DWORD kLmTrayRows = 5;
constexpr DWORD kLmTrayWords = 8;
struct LmDeviceValues {
  char sys_name[32];
  DWORD memory_kb;
  DWORD memory_mb;
  WORD hard_disk;
  WORD ram_disk;
  WORD duplex_module;
  // The input-tray table: count, then five rows of eight words (output
  // bin, trays 1 to 4).
  DWORD input_trays[1 + kLmTrayRows * kLmTrayWords];
};
static_assert(sizeof(LmDeviceValues::input_trays) == 164);

struct LmPortContext {
  DWORD signature;
  DWORD record_size;
  LmPortContext* next;
  WCHAR* port_name;  // stored inside the record
  volatile LONG state_flags;
  WCHAR* printer_name;
  DWORD job_id;
  DWORD doc_level;
  BYTE* doc_info;
  HANDLE port_handle;
  DWORD port_kind;
  LmPrinterNode* printer_nodes;
  LmPrinterNode* current_node;
  LmJobEntry* job_queue_head;
  LmJobEntry* job_queue_tail;
  LmStatusItem* status_items;
  LmPjlParser* reply_parser;
  DWORD pending_length;
  BYTE* pending_buffer;
  char* carried_reply;  // carried_length bytes (NUL bytes included)
  DWORD carried_length;
  HANDLE io_mutex;
  HANDLE wake_event;
  HANDLE closing_event;
  DWORD stall_tick;
  LmModelMask device_mask;
  MONITOR2 port_monitor;
  LONG port_mode;
  LONG device_accepting;
  CRITICAL_SECTION* port_lock;
  DWORD port_lock_depth;
  HANDLE poll_ended_event;
  // Threads that live inside the context (polling, watchers); joined by
  // ClosePort before anything is freed.
  HANDLE threads[kLmMaxPortThreads];
  DWORD thread_count;
  BYTE tail[kLmTailBytes + 1];
  DWORD tail_length;
  LONG last_write_error;
  LONG write_refused;
  DWORD device_free_bytes;
  BYTE buffer_unit;
  BYTE free_units;
  // Set by the job's start and end, read by the commands of other threads
  // (LmPollWord, LmSetPollWord).
  LONG volatile busy_with_job;
  LONG job_ended;
  // The job wrapper's state of the current job.
  char job_identifier[kLmNameChars + 1];
  LONG job_language;
  char trailer_name[kLmNameChars + 1];
  DWORD enter_seen;
  DWORD job_closed;
  DWORD starts_with_uel;
  DWORD ctrl_d_prefix;
  DWORD ctrl_d_needed;
  DWORD job_data_written;
  DWORD driver_jcid;
  DWORD owed_ejects;
  LONG probe_thrice;
  LONG cancel_drained;
  DWORD usb_short_write;
  BYTE usb_short_byte;
  DWORD usb_short_count;
  LONG saved_priority;
  HANDLE priority_thread;
  // Job information waiting to be published after the current one.
  LmJobInfoHistory* job_info_history;
  // What the device told of itself, and the idle reports counted while
  // jobs are queued without one running.
  LmDeviceValues device;
  DWORD idle_reports;
  // Reply parser words: the last page number reported for the current job,
  // the mark that the next job-name line is skipped, whether a query's
  // replies are published, and what the queries answered.
  DWORD page_counter;
  DWORD skip_next_name;
  // Set by a refresh command on the caller's thread, read by the polling
  // thread: read and written atomically.
  DWORD query_flag;
  // What the queries answered, under the port lock (the reply parser sets
  // them), and their outcome, read and written atomically (LmPollWord,
  // LmSetPollWord): the spooler asks from several threads.
  char service_tag[8];
  DWORD display_language;
  LONG volatile service_tag_status;
  LONG volatile display_language_status;
  // Requests to the polling thread: written by the commands and StartDocPort,
  // read by the thread (LmPollWord, LmSetPollWord).
  LONG volatile poll_suspend;
  LONG volatile poll_wake;
  LONG volatile poll_hold;
  LONG volatile poll_suspend_acked;
  DWORD node_sync_counter;
  DWORD own_doc_by_poll;
  // Where the walk of a network printer's job table starts: past the rows
  // of earlier jobs, which the walk need not read again (empty: the
  // column's start). Used with the port's lock held.
  char job_walk_from[256];
  // The job-table walk's memory between looks (the polling thread's): the
  // agent was silent at the last look; the agent's up-time counter then
  // (hundredths of a second), whether it was read and when (the platform's
  // tick count); looks in a row whose walk failed while the agent
  // answered, once a job was delivered.
  DWORD agent_was_silent;
  DWORD up_time;
  DWORD up_time_known;
  ULONGLONG up_time_read_at;
  DWORD unreadable_looks;
};

inline LONG LmPollWord(const LONG volatile* word) {
  return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}
inline void LmSetPollWord(LONG volatile* word, LONG value) {
  __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

// The port's I/O mutex, waited for up to `wait` ms (never on a redirected
// port); true when the caller holds it and must give it back.
bool LmTakeIo(LmPortContext* port, DWORD wait = 30000);
void LmGiveIo(LmPortContext* port, bool held);
// The I/O mutex or the port's wake event, whichever comes first:
// WAIT_OBJECT_0 when the mutex was taken (on a redirected port, which has
// no I/O mutex, WAIT_OBJECT_0 + 2 at once), else what the wait answered.
DWORD LmTakeIoOrWake(LmPortContext* port, DWORD wait);

// MONITOR2 entries.
BOOL WINAPI LmOpenPortEx(HANDLE monitor, HANDLE monitor_port, LPWSTR port_name, LPWSTR printer_name,
                         PHANDLE handle, MONITOR2* port_monitor);
BOOL WINAPI LmStartDocPort(HANDLE handle, LPWSTR printer_name, DWORD job_id, DWORD level,
                           LPBYTE doc_info);
BOOL WINAPI LmWritePort(HANDLE handle, LPBYTE data, DWORD length, LPDWORD written);
BOOL WINAPI LmReadPort(HANDLE handle, LPBYTE buffer, DWORD length, LPDWORD read);
BOOL WINAPI LmEndDocPort(HANDLE handle);
BOOL WINAPI LmClosePort(HANDLE handle);
BOOL WINAPI LmGetPrinterDataFromPort(HANDLE handle, DWORD control_id, LPWSTR value_name, LPWSTR in,
                                     DWORD in_size, LPWSTR out, DWORD out_size, LPDWORD returned);

// Atomic changes of the state flags.
void LmSetFlags(LmPortContext* port, DWORD bits);
void LmClearFlags(LmPortContext* port, DWORD bits);
bool LmHasFlags(const LmPortContext* port, DWORD bits);

// The model mask of the device on the port, read under the port's lock: the
// polling thread sets it whenever the device tells its model.
LmModelMask LmDeviceMask(LmPortContext* port);

// A heap copy (LmFreeW) of the port's printer name, taken under the port
// lock: a job's start and the node sync replace the name on other threads.
// Null when the port has none.
WCHAR* LmCopyPrinterName(LmPortContext* port);

// Port kinds.
DWORD LmClassifyPort(const WCHAR* port_name);
bool LmIsUsbPortName(const WCHAR* name);
bool LmIsLptPortName(const WCHAR* name);
bool LmIsComPortName(const WCHAR* name);
bool LmIsStandardTcpIpPort(const WCHAR* name);
bool LmIsLptBidiEnabled(const WCHAR* name);

// Calls into the port monitor.
BOOL LmStartDocUnderlying(LmPortContext* port, LPWSTR printer, DWORD job_id, DWORD level,
                          LPBYTE doc_info);
BOOL LmEndDocUnderlying(LmPortContext* port);
// Opens the current job's document on the port monitor with the job's own
// identity (its id, level and DOC_INFO) and marks it open; FALSE with the
// monitor's error when it will not start.
BOOL LmOpenJobDocument(LmPortContext* port);
// Opens a document of the monitor's own (its exchanges outside a job).
BOOL LmOpenOwnDocument(LmPortContext* port);
void LmCloseOwnDocument(LmPortContext* port);
BOOL LmReadUnderlying(LmPortContext* port, LPBYTE buffer, DWORD length, LPDWORD read);
BOOL LmWriteUnderlying(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written);

// Writers.
BOOL LmWriteRecordingTail(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written);
BOOL LmWriteFlowControlled(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written);
BOOL LmWriteWithRetry(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written,
                      bool keep_rest, bool require_own_device);

// Starts a thread that lives inside the port context; ClosePort sets the
// closing event and joins it before the context goes. Threads that have
// ended are let go first. FALSE when the port is closing, holds no more
// threads or the thread cannot start.
BOOL LmStartPortThread(LmPortContext* port, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                       DWORD* thread_id = nullptr);

// The port time-outs of a document the monitor opened (every port but USB).
void LmSetPortTimeouts(LmPortContext* port);
// A deep copy of a DOC_INFO_1W or DOC_INFO_2W in one heap block, or null.
BYTE* LmCopyDocInfo(DWORD level, const BYTE* info);

// Whether some job is queued.
// Read under the port lock: the queue changes under it on other threads.
bool LmJobsQueued(const LmPortContext* port);

// Context life.
LmPortContext* LmCreatePortContext(const WCHAR* port_name, const WCHAR* printer_name);
void LmFreePortContext(LmPortContext* port);
// The context of a handle, when it is in the port list.
LmPortContext* LmContextOf(HANDLE handle);
