// Dialog templates written in a resource script: the lines of a
// `dialog <id> [extended]` ... `end` block, gathered and laid out as the
// DLGTEMPLATE or DLGTEMPLATEEX bytes the platform reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// A class, menu or title: text, or an ordinal (`#number` in scripts, the
// predefined control class words BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR
// and COMBOBOX).
struct DialogName {
  bool is_id = false;
  std::uint16_t id = 0;
  std::u16string text;
};

struct DialogControl {
  DialogName window_class;
  std::uint32_t id = 0;
  DialogName title;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::uint32_t help_id = 0;
  std::vector<std::uint8_t> data;
};

struct DialogLayout {
  bool extended = false;
  std::u16string caption;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  std::uint32_t help_id = 0;
  DialogName menu;
  DialogName window_class;
  bool has_font = false;
  std::uint16_t point_size = 8;
  std::u16string face;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t charset = 1;
  std::vector<DialogControl> controls;
};

// One line of the block: `words` are its tokens (quoted ones marked).
// False with a message on a bad line.
struct DialogWord {
  std::string text;
  bool quoted = false;
};
bool AddDialogLine(const std::vector<DialogWord>& words, DialogLayout* layout, std::string* error);

// A style: numbers and named flags (WS_, DS_, BS_, SS_, ES_, LBS_, CBS_,
// SBS_, TBS_, UDS_, TVS_, TCS_ and WS_EX_ names) joined by `|`; a flag
// written `~NAME` is taken away. `base` is where the flags start.
bool ParseFlags(const std::string& text, std::uint32_t base, std::uint32_t* out);

// The template's bytes. DS_SETFONT is added when a font was given.
std::vector<std::uint8_t> EncodeDialog(const DialogLayout& layout);

}  // namespace rc
