// Small builders of job bytes for the reader's tests, written as hex text
// so that each case shows its bytes.
#pragma once

#include "pxl_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pxltest {

using Bytes = std::vector<std::uint8_t>;

// "C0 01 F8 03" -> bytes; anything that is not a hex digit separates bytes.
inline Bytes Hex(std::string_view hex) {
  Bytes out;
  std::string digits;
  auto flush = [&] {
    if (!digits.empty())
      out.push_back(static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
    digits.clear();
  };
  for (char c : hex) {
    bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (isHex) {
      digits.push_back(c);
      if (digits.size() == 2) flush();
    } else {
      flush();
    }
  }
  flush();
  return out;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const Bytes kUel = Text("\x1B%-12345X");
inline const Bytes kHeader = Cat({kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;1;test\n")});
// BeginSession (600 units per inch), OpenDataSource (low byte first).
inline const Bytes kOpen =
    Hex("D1 58 02 58 02 F8 89  C0 00 F8 86  41  C0 00 F8 88  C0 01 F8 82  48");
// BeginPage portrait A4.
inline const Bytes kBeginPage = Hex("C0 00 F8 28  C0 02 F8 25  43");
inline const Bytes kEndPage = Hex("44");
inline const Bytes kClose = Hex("49 42");

// A whole job with `body` inside one page.
inline Bytes PageJob(const Bytes& body) {
  return Cat({kHeader, kOpen, kBeginPage, body, kEndPage, kClose, kUel});
}

// The problems of a job, as messages.
inline std::vector<std::string> Problems(const Bytes& job) {
  pxl::Job j = pxl::ReadJob(job);
  std::vector<std::string> out;
  for (const pxl::Problem& p : pxl::CheckJob(j, job)) out.push_back(p.message);
  return out;
}

// Messages joined into one line, each ended by "; ".
inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& m : v) s += m + "; ";
  return s;
}

// The name of a parameterised case from its `name` field: letters and
// digits kept, everything else '_'.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string n = info.param.name;
    for (char& ch : n) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
  }
};

}  // namespace pxltest
