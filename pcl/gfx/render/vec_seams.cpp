/*
 * Keeps one shared table of function pointers, handed out by address, so a slot changed by one
 * caller is changed for all of them. Small adapters fit the slot signatures to the real functions,
 * and the constant copy restores the table.
 */
#include "render/vec_seams.h"

#include "render/clr_context.h"
#include "render/img.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "render/rc_classify.h"

namespace {

BOOL IsValid(Pdev* pdev) { return pdev_IsValid(pdev) ? TRUE : FALSE; }

int Classify(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows) {
  return rc_ClassifyImageColor(grayCache, pdev, pixels, width, rows, nullptr, 0, RC_IMAGE_DIRECT,
                               24);
}

int Convert(void* colorContext, LONG* grayCache, Pdev* pdev, const BYTE* pixels, BYTE* out,
            DWORD width, DWORD rows, int objectKind) {
  // Must precede the WORD casts, which would turn 65537 rows into 1.
  if (!pdev || width > 0xFFFF || rows > 0xFFFF) return -1;
  return clr_ConvertObjectColor(static_cast<ColorContext*>(colorContext), grayCache, pdev,
                                reinterpret_cast<SettingsBuffer*>(pdev->settings),
                                reinterpret_cast<PrinterData*>(pdev->printerBlock), pixels, out,
                                static_cast<WORD>(width), static_cast<WORD>(rows), objectKind);
}

constexpr VecSeams kDefaults{IsValid, img_FlushPageImages, Classify, Convert};

VecSeams g_seams = kDefaults;

}  // namespace

VecSeams* vec_Seams() { return &g_seams; }

// Overwrites the table in place, so pointers already obtained from vec_Seams stay good.
void vec_ResetSeams() { g_seams = kDefaults; }
