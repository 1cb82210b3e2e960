// Lists the installed TrueType families as a printer driver asks for them
// when its device context is enabled (EnumFontFamiliesW on the desktop's
// context), one line each: the family, then its ascent and average width
// at the size the enumeration gives. Run by the face list's tests as the
// next print would be: a process of its own on the system root that
// VORN_SYSROOT names, with fontconfig's configuration of the environment.
#include <platform/win32.h>
#include <platform/win/gdi_text.h>

#include <cstdio>
#include <string>

namespace {

int CALLBACK Print(const LOGFONTW* log, const TEXTMETRICW* metrics, DWORD type, LPARAM) {
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  std::string name;
  for (size_t i = 0; i < LF_FACESIZE && log->lfFaceName[i] != 0; ++i)
    name += log->lfFaceName[i] < 0x80 ? static_cast<char>(log->lfFaceName[i]) : '?';
  std::printf("%s\t%ld\t%ld\n", name.c_str(), static_cast<long>(metrics->tmAscent),
              static_cast<long>(metrics->tmAveCharWidth));
  return 1;
}

}  // namespace

int main() {
  HDC desktop = GetDC(nullptr);
  if (desktop == nullptr) return 1;
  const int answer = EnumFontFamiliesW(desktop, nullptr, Print, 0);
  ReleaseDC(nullptr, desktop);
  return answer != 0 ? 0 : 1;
}
