// A name inside a sentence (an error box, a message, an accessible description): set
// apart from the words around it, so that the bidirectional controls a file name may
// hold (a right-to-left override, U+202E) reorder nothing outside it.
#pragma once

#include <string>
#include <string_view>

namespace picture {

// The name (UTF-8, bytes that are not are kept) between U+2068 FIRST STRONG ISOLATE and
// U+2069 POP DIRECTIONAL ISOLATE. What would end the isolate early is mended: an isolate
// the name leaves open is closed, a U+2069 that closes none opened in it is left out, and
// a paragraph separator (which ends every isolate) shows as U+FFFD.
std::string isolated(std::string_view name);

}  // namespace picture
