// PJL replies as the back channel delivers them: the input cut into reads
// at the points its first bytes give, each read put behind the rest the
// parser left, as the back-channel reader does. No reply may make the
// parser read past its text, loop without consuming, or keep more than it
// was given.
#include "lm_fuzz_port.h"
#include "lm_pjlreply.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPort fuzz("lm_pjlreply_fuzz");
  LmPortContext* port = fuzz.port;
  if (port == nullptr || size < 1) return 0;
  LmResetPjlParser(port->reply_parser, true);
  port->query_flag = data[0] & 1;
  port->ctrl_d_needed = (data[0] >> 1) & 1;
  const size_t chunk = 1 + data[0] % 64;
  std::string carried;
  DWORD flags = 0;
  for (size_t at = 1; at < size; at += chunk) {
    std::string text = carried;
    text.append(reinterpret_cast<const char*>(data + at), std::min(chunk, size - at));
    carried.clear();
    size_t cursor = 0;
    for (int guard = 0; cursor < text.size(); ++guard) {
      if (guard > 100000) std::abort();  // no progress
      const size_t before = cursor;
      const int result = LmHandlePjlReply(text, &cursor, port, &flags, (data[0] & 4) != 0);
      if (cursor > text.size()) std::abort();
      if (result == kLmPjlReplyWaiting) {
        carried = text.substr(cursor);
        break;
      }
      if (result != kLmPjlReplyDone || cursor == before) break;
    }
  }
  return 0;
}
