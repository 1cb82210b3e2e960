// What the print command's tests build their PDFs of: JPEG images
// encoded by libjpeg, deflated streams, objects packed in object streams.
#include "pp_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include <jpeglib.h>
#include <zlib.h>

namespace pptest {

std::string JpegOf(int width, int height, int components,
                   const std::function<void(int y, unsigned char* row)>& fill, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults keep gray and CMYK as they are and code RGB as YCbCr.
  jpeg_set_defaults(&c);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * static_cast<size_t>(components));
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string data(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return data;
}

std::string Deflated(std::size_t size, const std::string& unit, const std::string& head,
                     const std::string& tail) {
  z_stream z{};
  // One byte over and over is a run; longer units repeat at their length.
  deflateInit2(&z, 1, Z_DEFLATED, 15, 9, unit.size() == 1 ? Z_RLE : Z_DEFAULT_STRATEGY);
  std::string chunk;
  while (chunk.size() < (std::size_t{1} << 20)) chunk += unit;
  chunk.resize((std::size_t{1} << 20) / unit.size() * unit.size());
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  const auto feed = [&](const char* data, std::size_t length, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(length);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (std::size_t fed = 0; fed < size;) {
    const std::size_t take = std::min(chunk.size(), size - fed);
    fed += take;
    feed(chunk.data(), take, Z_NO_FLUSH);
  }
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&z);
  return out;
}

std::string WithoutTimes(const std::string& job) {
  static const std::regex kTime("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  static const std::regex kElapsed("[\\s\\S]\"\\[[0-9]+ms\\]");
  return std::regex_replace(std::regex_replace(job, kTime, "hh:mm:ss"), kElapsed, "n\"[ms]");
}

std::string PdfWithPackedObject(const std::vector<std::string>& objects, int packedNumber,
                                const std::string& head, std::size_t count, const std::string& unit,
                                const std::string& tail) {
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The object stream, then the cross-reference stream, follow the
  // objects; the packed object may be numbered past them.
  const int stream = static_cast<int>(objects.size()) + 1;
  const std::string header = std::to_string(packedNumber) + " 0 ";
  const std::string packed = Deflated(count * unit.size(), unit, header + head, tail);
  offsets.push_back(pdf.size());
  pdf += std::to_string(stream) + " 0 obj\n<< /Type /ObjStm /N 1 /First " +
         std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
         std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
  const int xref = std::max(stream + 1, packedNumber + 1);
  // Rows of 1 + 4 + 2 bytes: kind, offset (or object stream), generation
  // (or index within it).
  std::string rows;
  const auto row = [&rows](int kind, std::size_t field, int last) {
    rows += static_cast<char>(kind);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
    rows += static_cast<char>((last >> 8) & 0xFF);
    rows += static_cast<char>(last & 0xFF);
  };
  const std::size_t xrefOffset = pdf.size();
  for (int number = 0; number <= xref; ++number) {
    if (number == 0)
      row(0, 0, 65535);
    else if (number <= stream)
      row(1, offsets[static_cast<std::size_t>(number - 1)], 0);
    else if (number == packedNumber)
      row(2, static_cast<std::size_t>(stream), 0);
    else if (number == xref)
      row(1, xrefOffset, 0);
    else
      row(0, 0, 0);
  }
  pdf += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return pdf;
}

}  // namespace pptest
