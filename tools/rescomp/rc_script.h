// Reading a resource script into the list of resources it defines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rc {

// Type or name of a resource: a number, or a name in upper case.
struct Key {
  std::uint16_t id = 0;
  std::u16string name;
  bool operator==(const Key&) const = default;
  // Numbers before names, each in order; the file lists entries this way.
  bool operator<(const Key& other) const;
};

struct Resource {
  Key type;
  Key name;
  std::vector<std::uint8_t> data;
  std::string origin;  // "file:line" of the statement, for messages
};

struct Script {
  std::map<std::uint16_t, std::u16string> strings;
  std::map<std::uint16_t, std::string> string_origins;
  std::vector<Resource> resources;
  std::vector<std::filesystem::path> inputs;  // every file read, for the depfile
};

// Reads the script at `file` (and the files it includes) into `script`.
// False with "file:line: message" in *error on the first fault.
bool ParseFile(const std::filesystem::path& file, Script* script, std::string* error);

// The same for script text; `name` is used in messages and `dir` to find
// included and referenced files.
bool ParseText(const std::string& text, const std::string& name, const std::filesystem::path& dir,
               Script* script, std::string* error);

}  // namespace rc
