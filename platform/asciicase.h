// ASCII case: only the letters A to Z and a to z have one. Drive letters, the file list's
// pending name and the ASCII part of name comparison all fold this way.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Every other byte, those of Cyrillic letters included, stays as it is.
inline std::string asciiLower(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = asciiLower(c);
  return folded;
}

}  // namespace platform
