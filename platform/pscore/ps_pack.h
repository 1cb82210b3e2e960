// PostScript code packed for the job: deflated and written in ASCII85,
// run by the interpreter through its decoding filters (LanguageLevel 3),
// so that fonts and drawings take a fraction of their room on the wire.
#pragma once

#include <string>
#include <string_view>

namespace pscore {

// `code` as a packed run: "currentfile /ASCII85Decode filter /FlateDecode
// filter cvx exec", then the data and its end mark, in lines of at most 76
// characters, none of them beginning with "%". Code that reads its own
// data from currentfile (an eexec section, an image's inline data) reads
// it from the decoding filter, byte for byte. Answers `code` itself when
// packed it would not be smaller, or when it cannot be deflated.
std::string PackCode(std::string_view code);

// `text` with each stretch between two DSC comment lines that begin or
// end a resource packed by PackCode, the comment lines left as they are,
// so that the document's structure stays readable.
std::string PackBetweenResources(std::string_view text);

}  // namespace pscore
