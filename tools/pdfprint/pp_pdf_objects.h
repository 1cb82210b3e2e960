// A small PDF written object by object, for the command's tests and the
// benchmarks' generated documents.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A PDF of `objects` (object i is number i + 1; the first is the catalog)
// with a true cross-reference table; `trailerEntries` go into the trailer.
inline std::string PdfOfObjects(const std::vector<std::string>& objects,
                                const std::string& trailerEntries = "") {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" +
         trailerEntries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}
