#include "drivenames.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kMapped = "\\*?";
// U+F000 plus each of them, in UTF-8.
constexpr std::string_view kStandIns[] = {"\uF05C", "\uF02A", "\uF03F"};

}  // namespace

std::string ToDriveName(std::string_view hostName) {
  const auto mapped = [](char c) { return c == '\\' || c == '*' || c == '?'; };
  auto next = std::find_if(hostName.begin(), hostName.end(), mapped);
  std::string name(hostName.begin(), next);  // most names hold none: a plain copy
  while (next != hostName.end()) {
    name += kStandIns[kMapped.find(*next)];
    const auto from = next + 1;
    next = std::find_if(from, hostName.end(), mapped);
    name.append(from, next);
  }
  return name;
}

std::string ToHostName(std::string_view driveName) {
  std::string name;
  name.reserve(driveName.size());
  while (!driveName.empty()) {
    // A stand-in begins with 0xEF, never a continuation byte: wherever it is found, it is
    // that character, in valid UTF-8 or not.
    char c = driveName[0];
    std::size_t length = 1;
    for (std::size_t k = 0; k < kMapped.size(); ++k) {
      if (driveName.starts_with(kStandIns[k])) {
        c = kMapped[k];
        length = kStandIns[k].size();
      }
    }
    name += c;
    driveName.remove_prefix(length);
  }
  return name;
}

}  // namespace platform
