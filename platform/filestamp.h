// What tells that a file or folder is still the one that was read: its device, inode, size
// and modification and change times. A change within the same tick of the file system's
// clock as the read would leave the stamp as it was, so only what was last changed before
// the read began (settled before it) may be kept for later.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

namespace platform {

struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;

  bool operator==(const FileStamp& other) const;
  // Both times lie before start (from StampClock).
  bool SettledBefore(const timespec& start) const;
};

std::optional<FileStamp> StampOf(const std::string& path);
std::optional<FileStamp> StampOf(int fd);
// Now, by the clock the file system stamps its times with.
timespec StampClock();

}  // namespace platform
