// Basic Win32 types and the structures whose bytes matter, with the 64-bit
// Windows layout. Every size and key offset is pinned by a static_assert.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define WINAPI
#define CALLBACK
#define APIENTRY
// This one carries its own extern "C" and so suits a single exported definition. VORN_API sets
// visibility alone, so the headers wrap it in an extern "C" block, or leave it outside one for C++
// overloads such as wcslen, which C linkage would not allow.
#define VORN_EXPORT extern "C" __attribute__((visibility("default")))
#define VORN_API __attribute__((visibility("default")))
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using DWORDLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;
using COLORREF = DWORD;
using HRESULT = LONG;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using PINT = INT*;
using LPINT = INT*;
using PUINT = UINT*;
using PSIZE_T = SIZE_T*;
using PULONG = ULONG*;
using PSHORT = SHORT*;

using LPSTR = CHAR*;
using PSTR = CHAR*;
using LPCSTR = const CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using PWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;
using LPCH = CHAR*;
using LPWCH = WCHAR*;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

// Handles are distinct pointer types, as with STRICT.
#define VORN_DECLARE_HANDLE(name) \
  struct name##__ {               \
    int unused;                   \
  };                              \
  using name = name##__*
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// Each use defines its own struct tag, so passing an HWND where an HDC is expected does not
// compile. The aliases HMODULE and HCURSOR remain interchangeable with HINSTANCE and HICON.
// Handles declared as void* accept any of these implicitly, but turning them back needs a cast.
VORN_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
VORN_DECLARE_HANDLE(HKEY);
using PHKEY = HKEY*;
VORN_DECLARE_HANDLE(HWND);
VORN_DECLARE_HANDLE(HDC);
VORN_DECLARE_HANDLE(HICON);
using HCURSOR = HICON;
VORN_DECLARE_HANDLE(HBITMAP);
VORN_DECLARE_HANDLE(HPALETTE);
VORN_DECLARE_HANDLE(HBRUSH);
VORN_DECLARE_HANDLE(HPEN);
VORN_DECLARE_HANDLE(HFONT);
using HGDIOBJ = void*;
VORN_DECLARE_HANDLE(HRGN);
VORN_DECLARE_HANDLE(HMENU);
VORN_DECLARE_HANDLE(HRSRC);
using HGLOBAL = void*;
using HLOCAL = void*;
using FARPROC = INT_PTR (*)();
using PROC = FARPROC;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// The -1 is widened to LONG_PTR first, so all 64 bits are set. This value is not null: a null test
// does not detect it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// The WORD cast keeps the low 16 bits: 0x12345 becomes 0x2345. The result is a number in pointer
// form and must not be dereferenced; test with IS_INTRESOURCE before reading it as text.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// A null pointer passes this test too, as id 0, so code that treats null differently must check
// for it first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
// The first argument becomes the low byte: MAKEWORD(0x34, 0x12) is 0x1234. Higher bits of either
// argument are dropped.
#define MAKEWORD(a, b) \
  (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The high half is widened to DWORD before the shift, because a WORD would promote to int and a
// set top bit would shift into the sign. The result is signed, so MAKELONG(0, 0x8000) is negative
// and would sign-extend in a 64-bit value unless it is cast to DWORD first, as MAKEWPARAM and its
// siblings do.
#define MAKELONG(a, b) \
  (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 and ignores the upper half of a 64-bit value. The answer is unsigned: a
// packed coordinate of -5 reads as 0xFFFB until it is cast to a signed 16-bit type, as
// GET_Y_LPARAM does.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. RGBQUAD stores blue first, so the
// two cannot be copied over each other byte for byte.
#define RGB(r, g, b)                                                                               \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The WORD cast drops blue before the shift: 0x00332211 becomes 0x2211, then 0x22.
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

struct POINT {
  LONG x;
  LONG y;
};
using POINTL = POINT;
using PPOINT = POINT*;
using LPPOINT = POINT*;
using PPOINTL = POINTL*;
// The 16-bit counterpart of POINT, 4 bytes rather than 8, so a pointer to one must not be passed
// as the other.
struct POINTS {
  SHORT x;
  SHORT y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
using SIZEL = SIZE;
using PSIZEL = SIZEL*;
using LPSIZE = SIZE*;
// By Win32 convention right and bottom lie just outside the rectangle, so the width is right -
// left with no 1 added.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using PRECT = RECT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECTL = RECTL*;
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZEL) == 8);

struct SYSTEMTIME {
  // The day of the week stands between month and day, which matters for positional initialisers.
  // Months count from 1 and Sunday is 0.
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

// Two DWORDs give this an alignment of 4, so join the halves by shifting rather than reading
// through a ULONGLONG pointer, which expects 8.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

// Both views share the same 8 bytes, low half first as on a little-endian machine. HighPart
// carries the sign: a QuadPart of -1 reads as LowPart 0xFFFFFFFF and HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define LF_FACESIZE 32

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Size in bytes of the public part. Driver data of dmDriverExtra bytes follows it, so a full
  // copy takes dmSize + dmDriverExtra bytes, not sizeof(DEVMODEW).
  WORD dmSize;
  WORD dmDriverExtra;
  // Bit mask of the members that hold meaningful values; setting a member without its DM_ bit
  // leaves it liable to be ignored.
  DWORD dmFields;
  // Both arms are 16 bytes (eight SHORTs, or a POINTL and two DWORDs), so dmColor lands at 92
  // either way. Writing the display arm overwrites the paper settings.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  // Starts at 102, after five SHORTs from 92, and ends at 166. The WORD that follows brings the
  // offset to 168, so the DWORDs after it need no padding.
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);

struct LOGFONTW {
  // Negative asks for a character height, positive for a cell height, and 0 for the default.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 characters include the NUL, leaving 31 for the name.
  WCHAR lfFaceName[LF_FACESIZE];
};
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;
// The first 28 bytes match LOGFONTW; the face name takes 32 bytes here instead of 64, hence 60
// against 92.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
using PLOGFONTA = LOGFONTA*;
using LPLOGFONTA = LOGFONTA*;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfItalic) == 20 &&
              offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfFaceName) == 28);

struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  // Form sizes and the imageable area are in thousandths of a millimetre: A4 is 210000 by 297000.
  SIZEL Size;
  RECTL ImageableArea;
};
using PFORM_INFO_1W = FORM_INFO_1W*;
using LPFORM_INFO_1W = FORM_INFO_1W*;
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, pName) == 8 &&
              offsetof(FORM_INFO_1W, Size) == 16 && offsetof(FORM_INFO_1W, ImageableArea) == 24);

using PSECURITY_DESCRIPTOR = void*;

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
using PPRINTER_INFO_1W = PRINTER_INFO_1W*;
static_assert(sizeof(PRINTER_INFO_1W) == 32);

// Thirteen pointers fill 104 bytes and eight DWORDs the remaining 32. Assigning the structure
// copies the pointers, not the strings or the DEVMODE they lead to, so the buffer behind them must
// outlive the copy.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
static_assert(sizeof(PRINTER_INFO_2W) == 136 && offsetof(PRINTER_INFO_2W, pDevMode) == 56 &&
              offsetof(PRINTER_INFO_2W, Attributes) == 104);

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
using PPRINTER_INFO_5W = PRINTER_INFO_5W*;
// The members end at 28; four bytes of tail padding keep the pointers aligned in an array.
static_assert(sizeof(PRINTER_INFO_5W) == 32);

// The printer's global default DEVMODE (level 8) and the current user's
// own default (level 9).
struct PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
};
using PPRINTER_INFO_8W = PRINTER_INFO_8W*;
static_assert(sizeof(PRINTER_INFO_8W) == 8);

struct PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
};
using PPRINTER_INFO_9W = PRINTER_INFO_9W*;
static_assert(sizeof(PRINTER_INFO_9W) == 8);

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
using PDRIVER_INFO_2W = DRIVER_INFO_2W*;
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pDataFile) == 32);

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
using PDOC_INFO_1W = DOC_INFO_1W*;
static_assert(sizeof(DOC_INFO_1W) == 24);

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
using PJOB_INFO_1W = JOB_INFO_1W*;
// Padding after JobId puts the first pointer at 8. Six pointers reach 56, five DWORDs 76 and the
// time 92, which rounds up to 96.
static_assert(sizeof(JOB_INFO_1W) == 96);

#pragma pack(push, 2)
// Needs the 2-byte packing around it: with default alignment bfSize would move from offset 2 to 4
// and the header would grow to 16 bytes, no longer matching a bitmap file.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Positive means the rows run bottom-up, negative top-down, so take the absolute value when
  // computing sizes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // For a palette bitmap, 0 means the full table for the bit depth, such as 256 entries at 8 bits.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first entry of a table that runs on past the structure. With 256 colours the block needs
  // 40 + 256 * 4 = 1064 bytes; sizeof covers one entry.
  RGBQUAD bmiColors[1];
};
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFO = BITMAPINFO*;
static_assert(sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFO) == 44);
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
using PPALETTEENTRY = PALETTEENTRY*;
using LPPALETTEENTRY = PALETTEENTRY*;
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Also a variable tail: palNumEntries entries follow the 4-byte head, so 16 colours need 4 + 16
  // * 4 = 68 bytes.
  PALETTEENTRY palPalEntry[1];
};
using PLOGPALETTE = LOGPALETTE*;
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8);

struct OSVERSIONINFOW {
  // The caller sets this to the structure's size before a version query; 276 or 284 tells the
  // plain form from the extended one.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
using POSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
// Repeats the members of OSVERSIONINFOW in the same order, so the first 276 bytes can be read as
// either; keep the two in step.
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using POSVERSIONINFOEXW = OSVERSIONINFOEXW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

// The pointer's alignment puts four bytes of padding after nLength and four at the end, so the
// size to store in nLength is 24.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
