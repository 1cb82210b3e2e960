// Reader and checker of print jobs made of PJL and a PCL XL stream (binary,
// low byte first). The reader turns a job into tokens; the checker judges
// the token list against the protocol's rules; the printer formats tokens
// for people and for tests that compare streams without comparing bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pxl {

// Element type and shape of a typed value; the data-type tag is
// 0xC0 + elem for scalars, 0xC8 + elem for arrays, 0xD0 + elem for xy
// pairs and 0xE0 + elem for boxes.
enum class Elem : std::uint8_t { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };
enum class Shape : std::uint8_t { Scalar, Array, Xy, Box };

struct Value {
  Shape shape = Shape::Scalar;
  Elem elem = Elem::UByte;
  // One number for a scalar, two for an xy pair, four for a box, the
  // elements of an array; every PCL XL number is exact in a double.
  std::vector<double> items;

  std::uint8_t Tag() const;
  // The elements of a ubyte or uint16 array as text, one character each.
  std::string Text() const;
};

struct Attribute {
  std::uint16_t id = 0;
  Value value;
};

enum class TokenKind : std::uint8_t { Uel, PjlLine, StreamHeader, Operator };

struct Token {
  TokenKind kind = TokenKind::Operator;
  std::size_t offset = 0;  // first byte of the token in the job
  std::string text;        // PJL line or stream header line, without its line end
  std::uint8_t op = 0;     // operator tag
  std::vector<Attribute> attributes;
  bool hasData = false;  // embedded data follows the operator
  std::size_t dataOffset = 0;
  std::uint32_t dataLength = 0;

  // The operator's attribute of that id, or none.
  const Attribute* Find(std::uint16_t id) const;
};

struct Problem {
  std::size_t offset = 0;
  std::string message;
};

struct Job {
  std::vector<Token> tokens;
  // What could not be read. The reader stops at the first such problem, so
  // the tokens are those before it.
  std::vector<Problem> problems;
};

// Reads a whole job. Every read is bounds-checked; damaged input ends the
// token list with a problem instead of failing.
Job ReadJob(std::span<const std::uint8_t> bytes);

// Checks the structure of a job read by ReadJob (the bytes are those it was
// read from, for the embedded data). Answers every problem found, in stream
// order; an empty list means the job is well formed.
std::vector<Problem> CheckJob(const Job& job, std::span<const std::uint8_t> bytes);

// The problems one operator shows by itself, in a stream of that class
// (the number after "HP-PCL XL;" in its header): attributes it does not
// take or lacks, types, element counts and ranges its attributes may not
// have, attributes that may not go together. CheckJob reports these too,
// and besides them what depends on the operators before.
std::vector<std::string> CheckOperator(const Token& token, unsigned streamClass);

// One token as one readable line, e.g.
//   SetBrushSource RGBColor=ubyte_array[10,20,30]
//   ReadImage StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=eRLECompression <data 96>
// Enumerated attributes show their name, texts show as quoted strings.
std::string FormatToken(const Token& token);
std::string FormatValue(std::uint16_t attributeId, const Value& value);

// The operator tokens of a job formatted as by FormatToken, for tests that
// compare a stream with the operators they expect.
std::vector<std::string> FormatOperators(const Job& job);

// Names from the protocol tables; none for an unknown tag or id.
const char* OperatorName(std::uint8_t tag);
const char* AttributeName(std::uint16_t id);
const char* TypeName(Shape shape, Elem elem);
std::optional<std::uint8_t> OperatorTag(std::string_view name);
std::optional<std::uint16_t> AttributeId(std::string_view name);

}  // namespace pxl
