// Name comparison as the Windows file system does it: without regard to case.
// Names are bytes, normally UTF-8: case is folded per code point (ASCII,
// Latin-1, Greek, Cyrillic); bytes that are not valid UTF-8 compare exactly.
#pragma once

#include <string_view>

namespace platform {

// Whether name matches pattern, where * stands for any run of characters and ?
// for exactly one character; a dot before a trailing * also matches the end of a
// name without one ("*.*" matches every name). Worst case O(pattern x name), never
// exponential.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Whether two names are the same without regard to case.
bool sameName(std::string_view a, std::string_view b);

}  // namespace platform
