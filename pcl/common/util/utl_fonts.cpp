// The list of installed TrueType faces the font-substitution dialog offers:
// enumeration callbacks and the list's release.
#include "util/ui_services.h"
#include "util/utl.h"

#include <platform/win/gdi_text.h>

// Lists the faces of one family through utl_AddFontFace and passes its answer on, so a 0 after a
// failed allocation ends the outer enumeration too. Skipped fonts return 1 to continue.
int CALLBACK utl_EnumFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
  auto* faces = reinterpret_cast<TrueTypeFaceList*>(list);
  if (font == nullptr || faces == nullptr || !(type & TRUETYPE_FONTTYPE)) return 1;
  return EnumFontFamiliesW(faces->dc, font->lfFaceName, utl_AddFontFace, list);
}

int CALLBACK utl_AddFontFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
  auto* faces = reinterpret_cast<TrueTypeFaceList*>(list);
  if (font == nullptr || faces == nullptr || !(type & TRUETYPE_FONTTYPE)) return 1;
  const LPCWSTR name = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
  const INT length = utl_WideLengthBounded(name, LF_FULLFACESIZE - 1);
  // One walk both looks for a duplicate name and ends at the null link where the new node goes,
  // which is the list head when the list is empty.
  TrueTypeFaceNode** tail = &faces->first;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    if ((*tail)->faceName != nullptr && lstrcmpW((*tail)->faceName, name) == 0) return 1;
  }
  auto* node = static_cast<TrueTypeFaceNode*>(GlobalAlloc(GPTR, sizeof(TrueTypeFaceNode)));
  // GPTR memory is zeroed, which supplies the terminator that the copy below leaves out.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (node == nullptr || copy == nullptr) {
    ui_FreeNoResult(node);
    ui_FreeNoResult(copy);
    faces->ok = 0;
    return 0;
  }
  CopyMemory(copy, name, length * sizeof(WCHAR));
  node->faceName = copy;
  *tail = node;
  ++faces->faceCount;
  // Terminators are counted: a name of five characters adds 12 bytes.
  faces->totalNameBytes = static_cast<WORD>(faces->totalNameBytes + (length + 1) * sizeof(WCHAR));
  return 1;
}

void utl_FreeFontList(TrueTypeFaceList** owner) {
  if (owner == nullptr || *owner == nullptr) return;
  TrueTypeFaceList* faces = *owner;
  for (TrueTypeFaceNode* node = faces->first; node != nullptr;) {
    // The link is read before its node is freed. The device context in the list is not released
    // here.
    TrueTypeFaceNode* next = node->next;
    ui_FreeNoResult(node->faceName);
    ui_FreeNoResult(node);
    node = next;
  }
  ui_FreeNoResult(faces->fontSubTable);
  ui_FreeNoResult(faces->descriptionFontNames);
  ui_FreeNoResult(faces);
  *owner = nullptr;
}
