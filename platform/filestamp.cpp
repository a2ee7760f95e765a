/*
 * Reduces stat results to stamps that compare field by field, whether taken by path or from an
 * open descriptor; a caller takes StampClock() before reading and passes it to SettledBefore().
 */
#include "filestamp.h"

#include <tuple>

namespace platform {

namespace {

FileStamp stampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool before(const timespec& a, const timespec& b) {
  return std::tie(a.tv_sec, a.tv_nsec) < std::tie(b.tv_sec, b.tv_nsec);
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

// Strict on both times: one equal to start fails, since a later write in that tick would carry the
// same time.
bool FileStamp::SettledBefore(const timespec& start) const {
  return before(modified, start) && before(changed, start);
}

// Follows symbolic links, so the stamp is the target's.
std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stampOf(st);
}

std::optional<FileStamp> StampOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return stampOf(st);
}

// A finer clock would run ahead of the tick, and a change made just after start could then be
// stamped earlier than start and pass as settled.
timespec StampClock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

}  // namespace platform
