// Fuzzes the SNMP reply decoder: any datagram either decodes into a message
// whose counts stay within their arrays, or is refused.
#include <snmp/lm_snmp.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* message = new LmSnmpMessage;
  if (LmSnmpDecodeReply(message, data, size) == 0) {
    if (message->varbind_count > LM_SNMP_MAX_VARBINDS) std::abort();
    for (size_t i = 0; i < message->varbind_count; ++i) {
      const LmSnmpVarbind& vb = message->varbinds[i];
      if (vb.oid_length > 4 * LM_SNMP_MAX_ARCS || vb.value_length > LM_SNMP_MAX_VALUE) std::abort();
    }
  }
  return 0;
}
