// The one ASCII case rule of the project, for names that are ASCII by
// definition (file extensions, resource names, model names compared the way
// the system's older drivers compared them): a-z become A-Z, every other
// character stays as it is. Header only; text of every script folds through
// the platform's own case mapping instead.
#pragma once

namespace plat {

constexpr char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

}  // namespace plat
