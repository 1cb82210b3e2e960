// The embedded font files of a document being played, decoded once.
//
// poppler builds a page's fonts anew for every page that names them, and a
// simple font's embedded file is decoded again each time (to learn the
// font's own encoding), which is most of the work of starting a page of a
// long document. The print command's build of GfxFont::readEmbFontFile
// (vm_fontfile.cpp) keeps the files of the documents opened here, so that
// each is decoded once per document.
#pragma once

class XRef;

// Keeps the font files that `xref`'s document embeds once decoded, until
// vm_ForgetFontFiles. Documents not named here are read as poppler reads
// them, every time.
void vm_KeepFontFiles(XRef* xref);

// Drops the font files kept for `xref`; before its document goes.
void vm_ForgetFontFiles(XRef* xref);

// Bytes of font files kept, of all documents (for tests).
unsigned long long vm_KeptFontFileBytes();
