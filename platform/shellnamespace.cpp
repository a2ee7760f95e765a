#include "shellnamespace.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "drives.h"

namespace platform {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void skipBlanks(std::string_view& text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
}

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The folder a line NAME="$HOME/rest" or NAME="/absolute" of user-dirs.dirs
// names, read the way xdg-user-dirs writes it: shell quoting with backslash
// escapes, $HOME only at the start, the last line for a name winning.
std::optional<std::string> configuredFolder(const std::string& home, std::string_view name) {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return std::nullopt;
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  std::optional<std::string> found;
  std::string line;
  while (std::getline(file, line)) {
    std::string_view rest = line;
    skipBlanks(rest);
    if (!consume(rest, name)) continue;
    skipBlanks(rest);
    if (!consume(rest, "=")) continue;
    skipBlanks(rest);
    if (!consume(rest, "\"")) continue;
    std::string folder;
    if (consume(rest, "$HOME")) {
      if (home.empty() || !(rest.starts_with('/') || rest.starts_with('"'))) continue;
      folder = home;
    } else if (!rest.starts_with('/')) {
      continue;
    }
    for (std::size_t i = 0; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      folder += rest[i];
    }
    found = folder;
  }
  return found;
}

// The host folder of an XDG user directory: the variable itself, else its line
// in user-dirs.dirs, else the usual name under home. Not checked for existence.
std::optional<std::string> userFolder(const std::string& home, const char* name,
                                      const char* usualName) {
  if (std::string value = environment(name); !value.empty()) return value;
  if (auto configured = configuredFolder(home, name)) return configured;
  if (home.empty()) return std::nullopt;
  return home + "/" + usualName;
}

// The drive-form path of a host folder, if it exists and lies on a drive.
std::optional<std::string> folderPath(const std::optional<std::string>& host) {
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FromHostPath(*host);
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::vector<ShellEntry> MyComputerEntries() {
  const std::string computer = "Мой компьютер";
  const std::string controlPanel = "Панель управления";
  std::vector<ShellEntry> entries{{ShellKind::Computer, computer, computer}};
  for (const Drive& drive : DriveTable()) {
    const std::string letter{drive.Letter, ':'};
    if (drive.Label.empty())
      entries.push_back({ShellKind::Drive, "Локальный диск (" + letter + ")", letter + "\\"});
    else
      entries.push_back(
          {ShellKind::RemovableDrive, drive.Label + " (" + letter + ")", letter + "\\"});
  }
  const std::string home = environment("HOME");
  if (auto path = folderPath(userFolder(home, "XDG_DOCUMENTS_DIR", "Documents")))
    entries.push_back({ShellKind::Folder, "Мои документы", *path});
  const auto shared = userFolder(home, "XDG_PUBLICSHARE_DIR", "Public");
  if (auto path = folderPath(shared); path && !sameFolder(*shared, home))
    entries.push_back({ShellKind::Folder, "Общие документы", *path});
  entries.push_back({ShellKind::ControlPanel, controlPanel, controlPanel});
  return entries;
}

}  // namespace platform
