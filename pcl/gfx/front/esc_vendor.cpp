// The vendor escapes applications use: switching the application
// extensions on and asking which features the model offers, overriding the
// colour class and the duplex and N-up settings of the next job, and
// handing over a data block. The overrides wait in the AppExtensionState
// until the job's first output.
#include "front/esc.h"
#include "front/esc_internal.h"

#include "ddmid.h"
#include "job/job_access.h"
#include "job/job_settings.h"
#include "front/pdev.h"

#include <cstring>
#include <iterator>

namespace {

constexpr WORD kFeatureExtension = 4353;
constexpr WORD kFeatureJpeg = 4354;
constexpr WORD kFeatureColor = 4355;
constexpr WORD kFeatureLayout = 4356;

// Searched in this order: the first row of the feature whose minimum class
// the model reaches wins.
constexpr EscFeature kFeatures[] = {
    {kFeatureExtension, 4209, kXlClass20, 0xF, 0xFF00, 0xFF00},
    {kFeatureJpeg, 4210, kXlClass21, 0x10, 0, 0},
    {kFeatureJpeg, 4210, kXlClass20, 0, 0, 0},
    {kFeatureColor, 4211, kXlClass21, 0x1F, 0, 0},
    {kFeatureLayout, 4212, kXlClass20, 0x31F, 0x8B, 0},
    {4357, 4213, kXlClass20, 0, 0, 0},
    {4358, 4215, kXlClass20, 0, 0, 0},
    {4359, 4215, kXlClass20, 0, 0, 0},
};

// Sub-codes.
constexpr WORD kEnable = 1, kDisable = 2, kQueryFeature = 3, kQueryTag = 25989;
constexpr WORD kColorOverrideOn = 4609, kColorOverrideOff = 4610, kColorMono = 4611,
               kColorColor = 4612, kColorAuto = 4613;
constexpr WORD kAskDuplex = 4865, kSetDuplex = 4866, kAskNup = 4867, kSetNup = 4868;
constexpr WORD kDuplexNone = 4881, kDuplexLong = 4882, kDuplexShort = 4883,
               kDuplexNoOverride = 4884;

// The tag 'QVPE' as a 32-bit constant, first letter in the high byte.
constexpr DWORD kTagQvpe = 0x51565045;

// Slots of AppExtensionState::overrides.
enum {
  kNupSlot = 0,
  kNupGridSlot = 1,
  kNupOrderSlot = 2,
  kBookletSlot = 3,
  kNupFrameSlot = 4,
  kDuplexSlot = 5
};
constexpr WORD kNoOverride = 0xFFFF;

// The small block of 4209 and 4212: {u32 8, u16 sub-code, u16 value}.
bool SmallBlock(const EscBlock& in, WORD* subCode, WORD* value) {
  if (!in.Holds(0, 8) || in.U32(0) != 8) return false;
  *subCode = in.U16(4);
  *value = in.U16(6);
  return true;
}

LONG QueryAnswer(Pdev* pdev) { return !pdev ? -1 : pdev->extension.enabled ? 1 : 0; }

bool Offered(Pdev* pdev, WORD feature) {
  return pdev->extension.enabled && esc_LookupFeature(pdev, feature, nullptr) == 0;
}

bool IsNup(LONG value) {
  for (LONG n : {1, 2, 4, 8, 16, 32}) {
    if (value == n) return true;
  }
  return false;
}

}  // namespace

int esc_LookupFeature(Pdev* pdev, WORD feature, EscFeature* row) {
  if (!pdev) return -1;
  if (feature == kFeatureJpeg && job_GetSettingLong(pdev, DDMID_SEND_JOB_HEADERS) != 0) return -1;
  const DWORD xlClass = pdev->extension.xlClass;
  if (xlClass < kXlClass20 || xlClass > kXlClass21) return -1;
  for (const EscFeature& r : kFeatures) {
    if (r.feature != feature || xlClass < r.minimumClass) continue;
    if (feature == kFeatureColor && !pdev->extension.attributeFlag) return -1;
    if (row) {
      *row = r;
      if (feature == kFeatureLayout && pdev->extension.extensionSetting == 0)
        row->flags &= ~DWORD{0x4 | 0x8};
    }
    return 0;
  }
  return -1;
}

LONG esc_VendorExtension(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out) {
  if (!pdev || !in) return -1;
  WORD subCode = 0, feature = 0;
  if (!SmallBlock(EscBlock(in, inSize), &subCode, &feature)) return ESC_VENDOR_BAD_SIZE;
  switch (subCode) {
    case kEnable:
      pdev->extension.enabled = 1;
      return 1;
    case kDisable:
      pdev->extension.enabled = 0;
      return 1;
    case kQueryFeature: {
      if (!out) return -1;
      // The reply is written whole, so the output must hold it whatever
      // its first field says.
      if (outSize < sizeof(EscFeatureReply)) return ESC_VENDOR_BAD_SIZE;
      EscFeature row{};
      if (esc_LookupFeature(pdev, feature, &row) != 0) return ESC_VENDOR_UNKNOWN;
      EscFeatureReply reply;
      std::memcpy(&reply.size, out, sizeof reply.size);
      reply.escape = row.escape;
      reply.flags = row.flags;
      reply.value1 = row.value1;
      reply.value2 = row.value2;
      std::memcpy(out, &reply, sizeof reply);
      return 1;
    }
    case kQueryTag:
      if (!out || outSize < sizeof kTagQvpe) return -1;
      std::memcpy(out, &kTagQvpe, sizeof kTagQvpe);
      return 1;
    default:
      return ESC_VENDOR_BAD_SUBCODE;
  }
}

void esc_FollowColorOverride(AppExtensionState* e) {
  // The pages' class decides only in the automatic colour mode: monochrome
  // pages asked for by the application put the job's colour mode (setting
  // 270) to automatic while the overrides are applied, or the user's colour
  // mode would print them in colour. Colour pages asked for do not overrule
  // a user's black-and-white job (its PJL header already says so).
  e->forceMonochrome = e->colorClassOn == 1 && e->colorClass == JOB_COLOR_MONO ? 1 : 0;
}

LONG esc_ExtColorMode(Pdev* pdev, ULONG inSize, const void* in, ULONG, void*, bool query) {
  if (query || !pdev) return QueryAnswer(pdev);
  if (!Offered(pdev, kFeatureColor)) return 0;
  const EscBlock block(in, inSize);
  if (!block.Holds(0, 2)) return ESC_VENDOR_BAD_SIZE;
  AppExtensionState& e = pdev->extension;
  const bool inDocument = (pdev->documentFlags & PDEV_IN_DOCUMENT) != 0;
  switch (block.U16(0)) {
    case kColorOverrideOn:
      if (inDocument) return ESC_VENDOR_NOT_NOW;
      e.colorClassOn = 1;
      e.colorClass = JOB_COLOR_AUTO;
      esc_FollowColorOverride(&e);
      return 1;
    case kColorOverrideOff:
      if (inDocument) return ESC_VENDOR_NOT_NOW;
      e.colorClassOn = 0;
      esc_FollowColorOverride(&e);
      return 1;
    case kColorMono:
    case kColorColor:
    case kColorAuto: {
      if (e.colorClassOn != 1) return ESC_VENDOR_NOT_NOW;
      const WORD code = block.U16(0);
      e.colorClass = code == kColorMono    ? JOB_COLOR_MONO
                     : code == kColorColor ? JOB_COLOR_COLOR
                                           : JOB_COLOR_AUTO;
      esc_FollowColorOverride(&e);
      return 1;
    }
    default:
      return ESC_VENDOR_UNKNOWN;
  }
}

LONG esc_ExtLayout(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, bool query) {
  if (query || !pdev) return QueryAnswer(pdev);
  if (!Offered(pdev, kFeatureLayout)) return 0;
  WORD subCode = 0, value = 0;
  if (!SmallBlock(EscBlock(in, inSize), &subCode, &value)) return ESC_VENDOR_BAD_SIZE;
  WORD* o = pdev->extension.overrides;
  const auto answerWord = [&](WORD word) {
    std::memcpy(out, &word, sizeof word);
    return 1;
  };
  switch (subCode) {
    case kAskDuplex: {
      if (!out || outSize < sizeof(WORD)) return ESC_VENDOR_BAD_SIZE;
      const LONG duplex = static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_DUPLEX));
      if (duplex < 1 || duplex > 3) return -1;
      return answerWord(static_cast<WORD>(kDuplexNone + duplex - 1));
    }
    case kSetDuplex:
      if (value == kDuplexNone) {
        o[kDuplexSlot] = 1;
      } else if (value == kDuplexLong || value == kDuplexShort) {
        if (!(static_cast<DWORD>(job_GetSettingLong(pdev, DDMID_FIELDS)) & DM_DUPLEX))
          return ESC_VENDOR_NOT_NOW;
        o[kDuplexSlot] = value == kDuplexLong ? 2 : 3;
      } else if (value == kDuplexNoOverride) {
        o[kDuplexSlot] = kNoOverride;
      } else {
        return ESC_VENDOR_BAD_VALUE;
      }
      return 1;
    case kAskNup: {
      if (!out || outSize < sizeof(WORD)) return ESC_VENDOR_BAD_SIZE;
      if (job_GetSettingWord(pdev, DDMID_LAYOUT) != 0) return answerWord(0);
      const LONG nup = job_GetSettingWord(pdev, DDMID_PAGES_PER_SHEET);
      return IsNup(nup) ? answerWord(static_cast<WORD>(nup)) : -1;
    }
    case kSetNup: {
      if (value == 0) {
        for (int slot = kNupSlot; slot <= kNupFrameSlot; ++slot) o[slot] = kNoOverride;
        return 1;
      }
      if (!IsNup(value)) return ESC_VENDOR_BAD_VALUE;
      o[kNupSlot] = value;
      o[kNupGridSlot] = value == 1 ? 0 : value == 2 ? 1 : 3;
      o[kNupOrderSlot] = 1;
      o[kBookletSlot] = kNoOverride;
      o[kNupFrameSlot] = 0;
      return 1;
    }
    default:
      return ESC_VENDOR_UNKNOWN;
  }
}

// The data block shares the Pdev's application blob: a block of another
// length replaces it; a new block that cannot be made leaves the held one.
LONG esc_ExtSetData(Pdev* pdev, ULONG inSize, const void* in, ULONG, void*, bool query) {
  if (query || !pdev) return QueryAnswer(pdev);
  if (!in) return -1;
  const EscBlock block(in, inSize);
  if (!block.Holds(0, 4)) return ESC_VENDOR_BAD_SIZE;
  const DWORD length = block.U32(0);
  if (length > ESC_SET_DATA_MAX || !block.Holds(4, length)) return ESC_VENDOR_BAD_SIZE;
  if (length < 4) {
    if (pdev->appBlob) GlobalFree(pdev->appBlob);
    pdev->appBlob = nullptr;
    pdev->appBlobSize = 0;
    return -1;
  }
  if (!pdev->appBlob || pdev->appBlobSize != length) {
    auto* fresh = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
    if (!fresh) return -1;
    if (pdev->appBlob) GlobalFree(pdev->appBlob);
    pdev->appBlob = fresh;
    pdev->appBlobSize = length;
  }
  std::memcpy(pdev->appBlob, block.bytes + 4, length);
  return pdev->extension.enabled ? 1 : 0;
}
