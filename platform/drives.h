// The drive table: drive letters mapped to host folders, and the mapping of
// drive-form paths (D:\Photos\) to host paths.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Drive {
  char Letter;             // upper case
  std::string HostRoot;    // absolute host folder, no trailing slash except "/"
  std::string Label = {};  // a removable volume's folder name; empty for the table's drives
};

// QUILLORA_DRIVES ("D=/srv/photos;E=/media/usb") replaces the default table,
// C: = "/" and D: = the home folder, which the removable volumes (volumes.h) follow
// at the next free letters in mount order (E:, F:, ...). Read anew whenever the variable
// changes; the volumes as last read.
std::vector<Drive> DriveTable();

// Reads the removable volumes again, from /proc/self/mountinfo, so that volumes mounted
// since are drives and those gone are not. The first DriveTable() reads them; the drive
// chooser reads them again each time it opens.
void ReadRemovableVolumes();
// Where ReadRemovableVolumes() reads the mounts from: tests point it at a fixture of
// their own. Reads them at once.
void SetMountInfo(const std::string& path);

// Resolves a drive-form path to a host path. "\" and "/" both separate, "."
// and ".." resolve without leaving the drive's root, components are names in drive
// form (drivenames.h) and match an entry's listed name without regard to case (an
// exact match of the host name they stand for wins). A path without a drive resolves against
// the working folder, and so does "D:name" when the working folder lies on D:
// (else it starts at D:'s root). Components that do not exist are kept as written. The
// result has no trailing slash unless it is "/". Empty when the drive is not in
// the table or the path holds a NUL byte.
std::optional<std::string> ToHostPath(const std::string& path);

// ToHostPath's result, and whether it is the root of its drive (whose listing
// holds no "." or ".." entries). A path without a drive whose working folder
// lies under no drive is bounded by the host root "/" instead.
struct HostPath {
  std::string Path;
  bool DriveRoot = false;
};
std::optional<HostPath> ResolveHostPath(const std::string& path);

// The drive-form path of a host path that lies under one of the drives
// (the deepest root wins), its names in drive form, without a trailing separator
// unless it is a root.
std::optional<std::string> FromHostPath(const std::string& hostPath);

}  // namespace platform
