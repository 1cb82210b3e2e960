// The printer's own faces a PDF font names without holding it: the
// standard Latin faces (Helvetica, Times, Courier, each in four styles)
// and the names PDFs give them (Arial, Times New Roman, Courier New, with
// PostScript suffixes and styles after a comma or a hyphen).
#pragma once

#include <string>
#include <string_view>

// The printer's face (as its device context offers it: "Helvetica Bold
// Oblique", "Times Italic", "Courier") for a PDF font's base name, a
// subset tag ("ABCDEF+") aside; empty when the name is none of those
// faces, or a style the printer does not hold (narrow, light, black).
std::u16string vm_ResidentFace(std::string_view baseFont);
