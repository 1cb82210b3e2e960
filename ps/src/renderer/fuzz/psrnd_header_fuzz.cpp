// Fuzzes the PJL header built from a job-information escape of any bytes:
// whatever the record carries, every line of the header is one of the
// writer's own, and no value ends its line early.
#include "bytebuffer.h"
#include "devmode.h"
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "jclheader.h"
#include "pdvalue.h"
#include "readers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printer values of a printer that speaks PJL with job attributes, with
// the capability flags the input picks.
class FuzzValues final : public PrinterDataValue {
 public:
  explicit FuzzValues(DWORD capability) : PrinterDataValue(nullptr), capability_(capability) {}
  BOOL ReadValue(LPCWSTR name, LPBYTE buffer, DWORD size, int source) override {
    const std::u16string n = name != nullptr ? name : u"";
    DWORD words[4] = {};
    if (n == u"OEMSupportJCL") words[0] = 3;
    else if (n == u"OEMSupportCapability") words[0] = capability_;
    else return PrinterDataValue::ReadValue(name, buffer, size, source);
    std::memcpy(buffer, words, size < sizeof words ? size : sizeof words);
    return TRUE;
  }

 private:
  DWORD capability_;
};

bool AllowedLine(const std::string& line) {
  static const char* const kPrefixes[] = {"@PJL SET ", "@PJL COMMENT ", "@PJL ENTER LANGUAGE="};
  for (const char* prefix : kPrefixes) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("psrnd_header");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const DWORD kCapabilities[] = {0x93E7C, 0x20000, 0, 0x10000};
  FuzzValues values(kCapabilities[data[0] % 4]);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + kPrivateDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = kPrivateDevmodeSize;
  dm->dmCopies = 2;
  InitPrivateDevmode(reinterpret_cast<OemPrivateDevmode*>(devmode.data() + sizeof(DEVMODEW)));
  JobInfo job;
  job.InitDefaults(false);
  ImportJobInfoEscape(&job, data + 1, static_cast<ULONG>(size - 1));
  JclHeaderBuilder builder(dm, &values, &job);
  ByteBuffer header(0x8000);
  if (!builder.WriteHeader(&header)) std::abort();
  const std::string text(reinterpret_cast<const char*>(header.data()), header.size());
  if (text.rfind("\x1b%-12345X", 0) != 0) std::abort();
  size_t at = 9;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) std::abort();
    const std::string line = text.substr(at, end - at);
    if (!AllowedLine(line)) std::abort();
    for (unsigned char c : line) {
      if (c < 0x20 || c == 0x7F) std::abort();
    }
    at = end + 2;
  }
  return 0;
}
