// The entries of My Computer as the drive chooser offers them: My Computer
// itself, the drives of the drive table, the document folders the host has,
// and the control panel.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class ShellKind { Computer, Drive, RemovableDrive, Folder, ControlPanel };

struct ShellEntry {
  ShellKind Kind;
  std::string DisplayName;  // UTF-8
  // A drive-form path for entries in the file system ("C:\", "D:\Documents");
  // the display name for the others.
  std::string Path;
  bool operator==(const ShellEntry&) const = default;
};

// Read anew on each call: the drives from DriveTable() (a removable volume shown by its
// folder's name, "EOS_DIGITAL (E:)"), the folders from the
// XDG user directories ($XDG_DOCUMENTS_DIR and $XDG_PUBLICSHARE_DIR, else their
// lines in user-dirs.dirs, else ~/Documents and ~/Public). A folder appears only
// where it exists and lies on a drive; the public one also only where it is not
// the home folder, which is where user-dirs.dirs points a folder it turns off.
std::vector<ShellEntry> MyComputerEntries();

}  // namespace platform
