/*
 * Decodes two request records from raw bytes: a fixed head, for the second a list of page numbers,
 * then a path filling the rest. Each reader checks the sizes before copying and returns nothing
 * for a malformed record.
 */
#include "ps_escape.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace pscore {

std::optional<PdfPageRequest> ReadPdfPage(std::span<const std::byte> bytes) {
  PdfPageRequest request;
  ctl::PsPdfPage& r = request.place;
  // Equality is refused too, since it would leave no byte for the path.
  if (bytes.size() <= sizeof r) return std::nullopt;
  std::memcpy(&r, bytes.data(), sizeof r);
  // The scale test is written as a negation so that NaN, which fails every comparison, is refused.
  if (r.size != bytes.size() || (r.turn != 0 && r.turn != 90 && r.turn != 270) ||
      !(r.scale > 0 && r.scale <= 1000) || !std::isfinite(r.x) || !std::isfinite(r.y))
    return std::nullopt;
  request.path.assign(reinterpret_cast<const char*>(bytes.data()) + sizeof r,
                      bytes.size() - sizeof r);
  return request;
}

std::optional<PdfPagesRequest> ReadPdfPages(std::span<const std::byte> bytes) {
  ctl::PsPdfPages head;
  if (bytes.size() < sizeof head) return std::nullopt;
  std::memcpy(&head, bytes.data(), sizeof head);
  // The list and a path of at least one byte after it.
  const uint64_t listed = sizeof head + uint64_t{head.count} * sizeof(DWORD);
  // The sum is 64-bit because a count of 0x40000000 times 4 would wrap to 0 in 32 bits. Passing
  // this check also bounds the reserve below by the bytes received.
  if (head.size != bytes.size() || head.count == 0 || listed >= bytes.size()) return std::nullopt;
  PdfPagesRequest request;
  request.pages.reserve(head.count);
  for (size_t i = 0; i < head.count; ++i) {
    DWORD page = 0;
    std::memcpy(&page, bytes.data() + sizeof head + i * sizeof page, sizeof page);
    // Larger values would not fit the int stored.
    if (page > 0x7FFFFFFF) return std::nullopt;
    request.pages.push_back(static_cast<int>(page));
  }
  request.path.assign(reinterpret_cast<const char*>(bytes.data()) + listed, bytes.size() - listed);
  return request;
}

}  // namespace pscore
