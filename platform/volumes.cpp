/*
 * Picks the removable volumes out of a mountinfo file, line by line. A line is split into fields
 * first and its mount point decoded after, so an escaped space cannot cut a path in two. The
 * decoded path must then lie directly in one of the user's two media folders.
 */
#include "volumes.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace platform {

namespace {

// Space, tab, newline and backslash are written as "\" and three octal digits.
std::string decodeEscapes(std::string_view field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    // A backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      decoded += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

// The fields of a line, separated by single spaces.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // An empty line still yields one empty field; after the last field start is size + 1, which ends
  // the loop.
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace

std::vector<Volume> ReadVolumes(const std::string& mountinfoPath, const std::string& user) {
  const std::string folders[] = {"/media/" + user + "/", "/run/media/" + user + "/"};
  std::vector<Volume> volumes;
  std::ifstream file(mountinfoPath);
  std::string line;
  // ID, parent ID, device, root, mount point, options, ...
  while (std::getline(file, line)) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() < 5 || fields[3] != "/") continue;
    const std::string mountPoint = decodeEscapes(fields[4]);
    for (const std::string& folder : folders) {
      if (!mountPoint.starts_with(folder)) continue;
      const std::string name = mountPoint.substr(folder.size());
      const bool seen = std::any_of(volumes.begin(), volumes.end(),
                                    [&](const Volume& v) { return v.MountPoint == mountPoint; });
      // "/media/anna/a/b" leaves "a/b", and the slash rules it out as too deep.
      if (!name.empty() && name.find('/') == std::string::npos && !seen)
        volumes.push_back({mountPoint, name});
    }
  }
  return volumes;
}

}  // namespace platform
