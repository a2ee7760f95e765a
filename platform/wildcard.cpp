#include "wildcard.h"

#include <cstddef>

#include "asciicase.h"

namespace platform {

namespace {

// One character of a name: a code point, or a byte that is not valid UTF-8,
// mapped above the code point range so it equals only the same byte.
struct Unit {
  char32_t code;
  std::size_t length;
};

constexpr char32_t kRawByte = 0x110000;

char32_t foldCase(char32_t c) {
  if (c < 0x80) return char32_t(asciiLower(char(c)));
  if (c < 0x100) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 0x20 : c;
  if (c >= 0x386 && c <= 0x3AB) {  // Greek capitals, with and without accents
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c != 0x3A2) return c + 0x20;
    return c;
  }
  if (c == 0x3C2) return 0x3C3;                   // final sigma is a sigma
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ё and the other Cyrillic extras
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x4C0) return 0x4CF;
  // The rest of Cyrillic pairs capital and small letter as even and odd code point,
  // except one block where the capital is odd.
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return c | 1;
  if (c >= 0x4C1 && c <= 0x4CE) return c + (c & 1);
  return c;
}

Unit decodeAt(std::string_view s, std::size_t i) {
  const unsigned char lead = s[i];
  if (lead < 0x80) return {lead, 1};
  const Unit raw{kRawByte + lead, 1};
  std::size_t length;
  char32_t code, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return raw;
  }
  if (s.size() - i < length) return raw;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = s[i + k];
    if ((next & 0xC0) != 0x80) return raw;
    code = code << 6 | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return raw;
  return {code, length};
}

Unit foldedAt(std::string_view s, std::size_t i) {
  Unit u = decodeAt(s, i);
  if (u.code < kRawByte) u.code = foldCase(u.code);
  return u;
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy matching that only ever retries the last star: a later star can
  // absorb anything an earlier one would, so earlier stars need no retry.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        starP = ++p;
        starN = n;
        continue;
      }
      const Unit nu = foldedAt(name, n);
      if (pattern[p] == '?') {
        ++p;
        n += nu.length;
        continue;
      }
      const Unit pu = foldedAt(pattern, p);
      if (pu.code == nu.code) {
        p += pu.length;
        n += nu.length;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    starN += decodeAt(name, starN).length;
    n = starN;
    p = starP;
  }
  // What is left matches the end of the name when it is stars, or stars and dots ending
  // in a star: a dot before a trailing star also stands for no extension at all
  // ("*.*" takes "noext", "Photos.*" takes "Photos").
  const std::string_view rest = pattern.substr(p);
  return rest.empty() ||
         (rest.back() == '*' && rest.find_first_not_of(".*") == std::string_view::npos);
}

bool sameName(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Unit ua = foldedAt(a, i), ub = foldedAt(b, j);
    if (ua.code != ub.code) return false;
    i += ua.length;
    j += ub.length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace platform
