// Reading dialog templates (DLGTEMPLATE and DLGTEMPLATEEX with their
// items) from outside bytes. Every field is read through a bounds check;
// nothing of a template is trusted.
#pragma once

#include <platform/win/types.h>

#include <span>
#include <string>
#include <vector>

namespace plat::ui {

// A class, menu or title field: an ordinal (0xFFFF then a number) or text.
struct NameOrId {
  bool is_id = false;
  WORD id = 0;
  std::u16string name;
  bool empty() const { return !is_id && name.empty(); }
};

struct TemplateItem {
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrId window_class;
  NameOrId title;
  std::vector<BYTE> creation_data;
};

struct DialogTemplate {
  bool extended = false;
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu;
  NameOrId window_class;
  std::u16string title;
  bool has_font = false;
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<TemplateItem> items;
};

// Reads a whole template. False with a short reason for a template cut
// short, an item count past its end, a string without its NUL, a version
// other than 1, or two items with one id (other than 0 and -1).
bool ReadDialogTemplate(std::span<const BYTE> bytes, DialogTemplate* out, std::string* why);

// The class name of a predefined ordinal (0x80 to 0x85), empty for others.
std::u16string PredefinedClassName(WORD ordinal);

}  // namespace plat::ui
