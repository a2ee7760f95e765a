// Removable volumes (camera cards, USB sticks) as file managers find them: what is
// mounted right under /media/USER/ or /run/media/USER/, read from a mountinfo file.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Volume {
  std::string MountPoint;  // host path, "/media/anna/EOS_DIGITAL"
  std::string Name;        // its folder's name, "EOS_DIGITAL"
  bool operator==(const Volume&) const = default;
};

// The volumes of a mountinfo file (as /proc/self/mountinfo), in mount order, with the
// file's octal escapes ("\040" for a space) decoded. A mount point mounted over again
// counts once, at its first place; a bind mount of a folder (its root is not the file
// system's own) is no volume. Nothing when the file cannot be read.
std::vector<Volume> ReadVolumes(const std::string& mountinfoPath, const std::string& user);

}  // namespace platform
