// Description compiler: turns the text source of a model's description
// (YAML) into the binary description file and its companion, and dumps a
// binary pair back to the same text form. Used by the dddc tool and by tests
// that build small descriptions from strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dddc {

// Where one record was written.
struct RecordPlace {
  std::uint16_t kind;
  std::uint16_t id;
  std::uint32_t offset;
  std::uint32_t size;
};

// Where each section of one compiled file begins; tests use it to damage a
// file at a chosen place.
struct Layout {
  std::uint32_t attributes = 0;     // start of the attribute area (224)
  std::uint32_t attributesEnd = 0;  // first byte after it
  std::uint32_t directory = 0;
  std::uint32_t index[21] = {};      // index section per directory position
  std::vector<RecordPlace> records;  // records held by this file
  std::uint32_t size = 0;
};

struct Output {
  std::vector<std::uint8_t> model;
  std::vector<std::uint8_t> companion;  // empty when the model has none
  std::string companionName;            // plain file name, empty when none
  Layout modelLayout;
  Layout companionLayout;
  std::vector<std::string> warnings;  // gated fields left out and the like
};

// Compiles the text source. baseDir resolves files named by the source.
// Answers false with a message naming the place of the fault.
bool Compile(const std::string& source, const std::string& baseDir, Output& out,
             std::string& error);

// Dumps a model file (and its companion, empty when it has none) to the
// text form that Compile reads. Answers false for a damaged file.
bool Dump(std::span<const std::uint8_t> model, std::span<const std::uint8_t> companion,
          std::string& text, std::string& error);

// Converts UTF-8 to the Windows-1252 code page of the description texts.
// Answers false for a character that code page cannot hold.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);
std::string AnsiToUtf8(std::string_view ansi);

// The stored forms of a text (see the text source's "res" form).
std::vector<std::uint8_t> EncodeInverted(const std::string& ansi);
std::vector<std::uint8_t> EncodeReference(std::uint16_t library, std::uint16_t string,
                                          const std::string& fallbackAnsi);

}  // namespace dddc
