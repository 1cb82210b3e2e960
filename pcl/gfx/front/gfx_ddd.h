// Fields of description records that only the graphics library reads:
// the tray's PCL XL media source and duplex flag, the paper's PCL XL media
// size and fit bounds, and the size of a device font's metric data.
// Status 0 is success and 1 failure, as everywhere in the description layer.
#pragma once

#include <platform/win32.h>

#include "description/ddd.h"

// Media-size code of a paper without a PCL XL media size.
inline constexpr WORD kNoXlMediaSize = 0xFFFF;

// Kind 5 (input tray) only: the record's code, its PCL XL MediaSource.
WORD gfx_GetTrayMediaSource(const DescriptionRecord* record, WORD* source);
// Kinds 5 and 6 of a description of format 0x200 or later: the duplex flag.
WORD gfx_GetPaperTableDuplexFlag(const DescriptionRecord* record, BYTE* flag);
// Kind 10: the PCL XL media-size code; 0 for none or another kind.
WORD gfx_GetPaperXlMediaSize(const DescriptionRecord* record);
// Kind 10 of format 0x200 or later: the fit mode and the upper and lower
// bound pairs (width, length in 0.1 mm), pointing into the record.
WORD gfx_GetPaperFitBounds(const DescriptionRecord* record, BYTE* mode, const NumberPair** upper,
                           const NumberPair** lower);
// Kind 11: bytes of the font's metric data; 0 for another kind.
DWORD gfx_GetFontMetricsSize(const DescriptionRecord* record);

// 1 when a paper record has a PCL XL media-size code, else 0.
int gfx_PaperHasXlMediaCode(const DescriptionRecord* record);
