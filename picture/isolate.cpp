#include "isolate.h"

#include <span>

namespace picture {

namespace {

constexpr std::string_view kIsolate = "\u2068", kPopIsolate = "\u2069";
constexpr std::string_view kIsolates[] = {"\u2066", "\u2067", "\u2068"};  // LRI, RLI, FSI
constexpr std::string_view kPops[] = {kPopIsolate};
// What the bidirectional algorithm takes for the end of a paragraph.
constexpr std::string_view kParagraphEnds[] = {"\n",   "\r",     "\x1c",  "\x1d",
                                               "\x1e", "\u0085", "\u2029"};
constexpr std::string_view kReplacement = "\uFFFD";

// The one of these that text begins with, or nothing. None begins with a UTF-8
// continuation byte, so a decoder reads each as that character wherever it is found,
// in valid UTF-8 or not.
std::string_view prefixIn(std::string_view text, std::span<const std::string_view> these) {
  for (const std::string_view s : these)
    if (text.starts_with(s)) return s;
  return {};
}

}  // namespace

std::string isolated(std::string_view name) {
  std::string text(kIsolate);
  int open = 0;  // isolates begun in the name and not yet ended
  while (!name.empty()) {
    std::string_view piece;
    if (!(piece = prefixIn(name, kIsolates)).empty()) {
      ++open;
      text += piece;
    } else if (!(piece = prefixIn(name, kPops)).empty()) {
      if (open > 0) {
        --open;
        text += piece;
      }
    } else if (!(piece = prefixIn(name, kParagraphEnds)).empty()) {
      text += kReplacement;
    } else {
      piece = name.substr(0, 1);
      text += piece;
    }
    name.remove_prefix(piece.size());
  }
  for (; open > 0; --open) text += kPopIsolate;
  return text += kPopIsolate;
}

}  // namespace picture
