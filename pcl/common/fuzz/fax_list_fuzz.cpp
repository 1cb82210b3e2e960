// Fuzzes the readers of a direct-fax send list: any bytes as the block
// handed in, then every entry into the destination lines of both forms and
// back through a sheet's list. A block is read only when its tag and size
// hold its entries; no text is read past its field.
#include "job/fax.h"
#include "util/ui_services.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 70000) return 0;
  WORD count = 0;
  BYTE* list = fax_LoadSendList(nullptr, data, static_cast<DWORD>(size), &count);
  if (list == nullptr) return 0;
  FaxPrefixSettings prefixes{};
  std::memcpy(prefixes.first, u"0", sizeof(u"0"));
  prefixes.secondLine = 1;
  for (WORD i = 0; i < count; ++i) {
    DFaxEntry entry{};
    if (!fax_GetListEntry(list, i, &entry)) std::abort();
    for (INT form = 1; form <= 2; ++form) {
      char line[513];
      const INT length = fax_BuildDestinationLine(form, &entry, &prefixes, 512, form == 2, 0, line);
      // A written line ends with its one line break and holds no other.
      if (length > 0 && (std::strlen(line) != static_cast<size_t>(length) ||
                         std::strchr(line, '\n') != line + length - 1)) {
        std::abort();
      }
    }
  }
  DFaxSheetList sheet{};
  if (fax_UnpackSendList(list, &sheet)) {
    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    if (count <= FAX_MAX_DESTINATIONS && fax_PackSendList(count, &sheet, &packed, &packedSize)) {
      WORD again = 0;
      BYTE* reread = fax_LoadSendList(nullptr, packed, packedSize, &again);
      if (reread == nullptr || again != count) std::abort();
      GlobalFree(reread);
      GlobalFree(packed);
    }
  }
  fax_FreeSheetList(&sheet);
  GlobalFree(list);
  return 0;
}
