// Fuzzes the external index interface with what an outside caller hands
// in: the first byte picks the call, the next two the index, and the rest
// is the caller's text, font record or UserSettingInfo record in a block of
// exactly its size (a record as long as the version it claims).
#include "fuzz_root.h"
#include "setstore.h"
#include "usi_layout.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("dma");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const BYTE call = data[0];
  const DWORD index = DWORD(data[1] | data[2] << 8);
  std::vector<BYTE> payload(data + 3, data + size);
  payload.reserve(1);  // data() is never null, even for an empty payload
  auto settings = std::make_unique<SettingsBuffer>();
  auto printerData = std::make_unique<PrinterData>();
  DmaContext context{};
  context.settings = settings.get();
  context.printerData = printerData.get();
  std::memcpy(context.name, payload.data(), std::min<std::size_t>(payload.size(), 263));
  switch (call % 5) {
    case 0: {
      auto text = std::make_unique<char[]>(payload.size() + 1);
      std::memcpy(text.get(), payload.data(), payload.size());
      text[payload.size()] = 0;
      DMA_SetStringData(&context, index, text.get(), DWORD(payload.size() + 1));
      char out[300];
      DWORD outSize = sizeof out;
      DMA_GetStringData(&context, index, out, &outSize);
      break;
    }
    case 1: {
      if (payload.size() < sizeof(LOGFONTA)) break;
      auto font = std::make_unique<LOGFONTA>();
      std::memcpy(font.get(), payload.data(), sizeof(LOGFONTA));
      DMA_SetLogFontData(&context, index, font.get(), sizeof(LOGFONTA));
      LOGFONTA back{};
      DWORD backSize = sizeof back;
      DMA_GetLogFontData(&context, index, &back, &backSize);
      break;
    }
    case 2: {
      if (payload.size() < 2) break;
      const DWORD needed = usi::SizeOfVersion(usi::ReadWord(payload.data()));
      if (needed == 0) {
        DMA_SetUserSettingInfo(&context, payload.data());
        break;
      }
      payload.resize(needed);
      auto record = std::make_unique<BYTE[]>(needed);
      std::memcpy(record.get(), payload.data(), needed);
      DMA_SetUserSettingInfo(&context, record.get());
      BYTE out[980];
      DWORD outSize = sizeof out;
      DMA_GetUserSettingInfo(&context, out, &outSize);
      break;
    }
    default: {
      DWORD value = 0;
      if (payload.size() >= 4) std::memcpy(&value, payload.data(), 4);
      DMA_SetValue(&context, index, value);
      DMA_GetValue(&context, index, &value);
      break;
    }
  }
  return 0;
}
