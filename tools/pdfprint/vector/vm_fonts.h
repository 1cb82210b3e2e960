// Fonts a PDF holds, made ready to be handed to GDI from memory: a
// TrueType file gets a name table of its own (a family name given here),
// so that the font GDI realises for that name is this file and no other
// face of the same name, embedded or installed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct VmNamedFont {
  std::vector<std::uint8_t> file;
  unsigned glyphs = 0;  // glyphs the outlines hold (maxp, cut to loca's entries)
  std::vector<bool> blank;  // by glyph: no outline (a space draws nothing)
  // A rebuilt font's glyph of each slot asked for; 0 (.notdef, blank) for a
  // slot that draws nothing.
  std::vector<unsigned> slotGlyph;
};

// A simple font whose outlines FreeType reads (Type 1, CFF, OpenType CFF)
// rebuilt as a TrueType font named `family`: slot c (code c) draws the
// font's glyph named `names[c]` (empty where there is none), its cubic
// curves as quadratic ones within a small part of a unit. The font holds
// only glyphs with ink, each once: the driver sends the font's metrics with
// each page that uses it. Nothing when FreeType cannot read the file.
std::optional<VmNamedFont> vm_TrueTypeFromOutlines(std::span<const std::uint8_t> file,
                                                   const std::vector<std::string>& names,
                                                   const std::string& family);

// The same for a font whose glyphs are chosen by FreeType's glyph index:
// slot i draws index `indices[i]` (0: nothing); without indices, slot i
// draws index i, for every glyph of the font.
std::optional<VmNamedFont> vm_TrueTypeFromGlyphs(std::span<const std::uint8_t> file,
                                                 const std::vector<unsigned>& indices,
                                                 const std::string& family);

// The TrueType file (glyf outlines; a collection's first face) with its
// name table replaced by one naming `family` (ASCII letters, digits and
// '-') in the Windows and Macintosh records; nothing when the file is not
// such a font or its directory, head, maxp or loca is damaged.
std::optional<VmNamedFont> vm_NameTrueType(std::span<const std::uint8_t> file,
                                           const std::string& family);
