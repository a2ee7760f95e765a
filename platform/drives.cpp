#include "drives.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "asciicase.h"
#include "drivenames.h"
#include "volumes.h"
#include "wildcard.h"

namespace platform {

namespace {

// Adds the components of a path to parts as host names, dropping "." and empty ones;
// each ".." removes the component before it, if there is one.
// Host paths separate with "/" only: there a backslash is part of a name.
void appendComponents(std::string_view path, bool driveForm, std::vector<std::string>& parts) {
  const auto separates = [driveForm](char c) { return c == '/' || (driveForm && c == '\\'); };
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !separates(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(driveForm ? ToHostName(part) : std::string(part));
    }
    start = end + 1;
  }
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// An absolute host path with "." and ".." resolved and no trailing slash.
std::string normalizeHost(std::string_view path) {
  std::vector<std::string> parts;
  appendComponents(path, false, parts);
  std::string host = "/";
  for (const auto& part : parts) host = join(host, part);
  return host;
}

std::optional<std::string> workingFolder() {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return std::nullopt;
  std::string path = cwd;
  std::free(cwd);
  return path;
}

std::optional<std::string> absoluteHost(const std::string& path) {
  if (!path.empty() && path[0] == '/') return normalizeHost(path);
  const auto cwd = workingFolder();
  if (!cwd) return std::nullopt;
  return normalizeHost(join(*cwd, path));
}

// The drive with the deepest root holding a normalised host path.
const Drive* driveHolding(const std::vector<Drive>& drives, const std::string& host) {
  const Drive* best = nullptr;
  for (const auto& drive : drives) {
    const std::string& root = drive.HostRoot;
    const bool holds =
        root == "/" || host == root || (host.starts_with(root) && host[root.size()] == '/');
    if (holds && (!best || root.size() > best->HostRoot.size())) best = &drive;
  }
  return best;
}

struct RemovableVolumes {
  std::string mountInfo = "/proc/self/mountinfo";
  bool read = false;
  std::vector<Volume> volumes;
};

// Read and written on the main thread only.
RemovableVolumes& removableVolumes() {
  static RemovableVolumes state;
  return state;
}

std::vector<Drive> defaultTable() {
  std::vector<Drive> drives{{'C', "/"}};
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (home && home[0] == '/') drives.push_back({'D', normalizeHost(home)});
  if (!removableVolumes().read) ReadRemovableVolumes();
  char letter = drives.back().Letter;
  for (const Volume& volume : removableVolumes().volumes) {
    if (letter == 'Z') break;
    drives.push_back({++letter, volume.MountPoint, volume.Name});
  }
  return drives;
}

std::vector<Drive> parseTable(std::string_view text) {
  std::vector<Drive> drives;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.size() < 3 || !isAsciiLetter(item[0]) || item[1] != '=' || item[2] != '/') continue;
    const char letter = asciiUpper(item[0]);
    std::erase_if(drives, [letter](const Drive& d) { return d.Letter == letter; });
    drives.push_back({letter, normalizeHost(item.substr(2))});
  }
  std::sort(drives.begin(), drives.end(),
            [](const Drive& a, const Drive& b) { return a.Letter < b.Letter; });
  return drives;
}

// A name in folder listed as name is without regard to case; of several, the
// smallest by bytes, so the choice does not depend on the folder's order.
std::optional<std::string> findSameName(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  const std::string listed = ToDriveName(name);
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate != "." && candidate != ".." && sameName(ToDriveName(candidate), listed) &&
        (!found || candidate < *found))
      found = std::string(candidate);
  }
  closedir(dir);
  return found;
}

}  // namespace

void ReadRemovableVolumes() {
  RemovableVolumes& state = removableVolumes();
  const passwd* user = getpwuid(getuid());
  state.volumes = user ? ReadVolumes(state.mountInfo, user->pw_name) : std::vector<Volume>{};
  state.read = true;
}

void SetMountInfo(const std::string& path) {
  removableVolumes().mountInfo = path;
  ReadRemovableVolumes();
}

std::vector<Drive> DriveTable() {
  const char* text = std::getenv("QUILLORA_DRIVES");
  return text && *text ? parseTable(text) : defaultTable();
}

std::optional<HostPath> ResolveHostPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const std::vector<Drive> drives = DriveTable();
  std::string root = "/";
  std::vector<std::string> parts;
  std::string_view rest = path;
  const Drive* named = nullptr;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
    const char letter = asciiUpper(path[0]);
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [letter](const Drive& d) { return d.Letter == letter; });
    if (drive == drives.end()) return std::nullopt;
    named = &*drive;
    root = drive->HostRoot;
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!named || !rooted) {
    // A path without a drive lies on the working folder's drive, relative to the working
    // folder unless rooted. "D:name" is relative to the working folder only when that
    // lies on D:, as for a process started there, and else to D:'s root.
    const auto cwd = workingFolder();
    if (!cwd && !named) return std::nullopt;
    if (cwd) {
      const std::string here = normalizeHost(*cwd);
      const Drive* drive = driveHolding(drives, here);
      if (!named && drive) root = drive->HostRoot;
      if (!rooted && (!named || named == drive))
        appendComponents(std::string_view(here).substr(root.size()), false, parts);
    }
  }
  appendComponents(rest, true, parts);

  // Exact names cost one stat each; only a name that is not there is looked
  // for without regard to case, and below a missing one nothing is looked for.
  std::string host = root;
  bool missing = false;
  for (const auto& part : parts) {
    std::string next = join(host, part);
    struct stat st;
    if (!missing && lstat(next.c_str(), &st) != 0) {
      if (const auto found = findSameName(host, part))
        next = join(host, *found);
      else
        missing = true;
    }
    host = std::move(next);
  }
  return HostPath{host, parts.empty()};
}

std::optional<std::string> ToHostPath(const std::string& path) {
  const auto resolved = ResolveHostPath(path);
  if (!resolved) return std::nullopt;
  return resolved->Path;
}

std::optional<std::string> FromHostPath(const std::string& hostPath) {
  const auto host = absoluteHost(hostPath);
  if (!host) return std::nullopt;
  const std::vector<Drive> drives = DriveTable();
  const Drive* drive = driveHolding(drives, *host);
  if (!drive) return std::nullopt;
  std::string path{drive->Letter, ':', '\\'};
  std::string_view rest = std::string_view(*host).substr(drive->HostRoot.size());
  if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  for (const char c : ToDriveName(rest)) path += c == '/' ? '\\' : c;
  return path;
}

}  // namespace platform
