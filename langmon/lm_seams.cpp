// The smallest forms of what later parts of the monitor do.
#include "lm_seams.h"

#include "lm_port.h"

#include <sys/random.h>

#include <cstring>

// Drains what a bidirectional port has waiting and makes random identifiers; the drain ends at a
// failed or empty read or after eight reads, so a device that keeps sending cannot hold the
// caller.
void LmReadBackChannelUntilQuiet(LmPortContext* port) {
  if (port == nullptr || (port->port_kind & kLmPortBidi) == 0) return;
  BYTE buffer[1024];
  for (int reads = 0; reads < 8; ++reads) {
    DWORD read = 0;
    if (!LmReadUnderlying(port, buffer, sizeof buffer - 1, &read) || read == 0) break;
  }
}

void LmRequestPolling(LmPortContext*) {}

void LmNewGuid(LmGuid* guid) {
  BYTE bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // The low nibble stays random: 0xAB becomes 0x4B.
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  std::memcpy(guid, bytes, sizeof bytes);
}
