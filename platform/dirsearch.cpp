#include "dirsearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <future>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "asciicase.h"
#include "drivenames.h"
#include "drives.h"
#include "filestamp.h"
#include "naturalorder.h"
#include "wildcard.h"

namespace platform {

namespace {

constexpr std::uint32_t kFilteredBits = faHidden | faSysFile | faVolumeId | faDirectory;
constexpr const char* kDosAttrib = "user.DOSATTRIB";

// Names of a listing at least this many are put in order on a thread of their own.
constexpr std::size_t kOrderAside = 2048;

// Entries of a listing at least this many are described on up to kDescribeThreads threads,
// each taking the next batch of kDescribeBatch entries as it is done with one.
constexpr std::size_t kDescribeShared = 1024;
constexpr std::size_t kDescribeBatch = 256;
constexpr unsigned kDescribeThreads = 8;

bool isDots(std::string_view name) { return name == "." || name == ".."; }

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
}

// The attribute word Windows-compatible file servers keep for an entry, as
// text starting "0x" (possibly followed by binary data).
std::optional<std::uint32_t> parseDosAttrib(std::string_view value) {
  if (!value.starts_with("0x")) return std::nullopt;
  std::uint32_t word = 0;
  const char* begin = value.data() + 2;
  const auto [end, error] = std::from_chars(begin, value.data() + value.size(), word, 16);
  if (error != std::errc{} || end == begin) return std::nullopt;
  return word;
}

std::optional<std::uint32_t> dosAttrib(const std::string& path) {
  char value[128];
  const ssize_t length = getxattr(path.c_str(), kDosAttrib, value, sizeof value);
  if (length >= 0) return parseDosAttrib({value, std::size_t(length)});
  if (errno != ERANGE) return std::nullopt;
  const ssize_t needed = getxattr(path.c_str(), kDosAttrib, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::string longer(std::size_t(needed), '\0');
  const ssize_t got = getxattr(path.c_str(), kDosAttrib, longer.data(), longer.size());
  if (got < 0) return std::nullopt;
  return parseDosAttrib(std::string_view(longer).substr(0, std::size_t(got)));
}

// Fills in the attribute word and size of the entry name in the open folder (not
// the name itself); false when it is no entry to yield: it went away after the
// folder was read, or it is a link whose target is missing or a loop of links.
// path holds the folder's host path and a slash; the name is appended to it for
// getxattr.
bool describe(int folder, std::string& path, const std::string& name, SearchRec& rec) {
  if (name == "..") {  // whatever the parent is, the folder lists use it to go up
    rec.Attr = faDirectory;
    return true;
  }
  const bool self = name == ".";
  struct stat st;
  // The folder itself is described through the handle, which needs no search permission.
  if ((self ? fstat(folder, &st) : fstatat(folder, name.c_str(), &st, 0)) != 0) return false;
  const bool directory = S_ISDIR(st.st_mode), file = S_ISREG(st.st_mode);
  std::optional<std::uint32_t> dos;
  if (directory || file) {  // other kinds cannot carry user attributes
    const std::size_t folderLength = path.size();
    if (!self) path += name;
    dos = dosAttrib(path);
    path.resize(folderLength);
  }
  if (dos) {
    rec.Attr = (*dos & ~faDirectory) | (directory ? std::uint32_t(faDirectory) : 0);
    if (rec.Attr == 0) rec.Attr = faNormal;
  } else {
    // FIFOs, sockets and devices are files like any other.
    rec.Attr = directory ? faDirectory : faArchive;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) rec.Attr |= faReadOnly;
    if (name[0] == '.' && !self) rec.Attr |= faHidden;
  }
  if (file) {
    rec.FullSize = std::uint64_t(st.st_size);
    rec.Size = std::int32_t(std::uint32_t(rec.FullSize));
  }
  return true;
}

// Describes every name in the open folder: present[i] says whether names[i] is an entry
// to yield, described[i] holds its word and size. Describing waits on the file system for
// each entry, so a large folder shares it among threads; a small one costs no thread.
void describeAll(int folder, const std::string& path, std::span<const std::string> names,
                 std::span<SearchRec> described, std::span<char> present) {
  const std::size_t batches = (names.size() + kDescribeBatch - 1) / kDescribeBatch;
  std::atomic<std::size_t> nextBatch = 0;
  const auto work = [&] {
    std::string own = path;  // describe() appends each name to it
    for (std::size_t b; (b = nextBatch.fetch_add(1, std::memory_order_relaxed)) < batches;) {
      const std::size_t end = std::min(names.size(), (b + 1) * kDescribeBatch);
      for (std::size_t i = b * kDescribeBatch; i < end; ++i)
        present[i] = describe(folder, own, names[i], described[i]);
    }
  };
  const unsigned threads =
      names.size() < kDescribeShared
          ? 1
          : unsigned(std::min<std::size_t>(
                {std::max(1u, std::thread::hardware_concurrency()), kDescribeThreads, batches}));
  std::vector<std::jthread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the batches.
  }
  work();
}

// The entries of a folder a pattern picks: their host names and, at the same index, the
// names they are listed under.
struct Picked {
  std::vector<std::string> host, listed;
};

// The entries of dir whose listed names match pattern, "." and ".." first where the
// folder has them, then as the folder gives them. For a plain name: the entry of the
// host name it stands for if that is there, else those listed as it, by their bytes.
Picked matchingNames(DIR* dir, bool driveRoot, std::string_view pattern) {
  Picked picked;
  const auto pick = [&picked](std::string_view host, std::string listed) {
    picked.host.emplace_back(host);
    picked.listed.push_back(std::move(listed));
  };
  if (!driveRoot)
    for (const char* dots : {".", ".."})
      if (wildcardMatch(pattern, dots)) pick(dots, dots);
  const bool plain = pattern.find_first_of("*?") == std::string_view::npos;
  struct stat st;
  if (plain) {
    const std::string host = ToHostName(pattern);
    if (fstatat(dirfd(dir), host.c_str(), &st, 0) == 0) {
      pick(host, ToDriveName(host));
      return picked;
    }
  }
  const std::size_t dotsCount = picked.host.size();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (isDots(name)) continue;
    std::string listed = ToDriveName(name);
    if (wildcardMatch(pattern, listed)) pick(name, std::move(listed));
  }
  if (plain) {  // so the first is the one a folder path of that name leads to (ToHostPath)
    std::sort(picked.host.begin() + std::ptrdiff_t(dotsCount), picked.host.end());
    for (std::size_t i = dotsCount; i < picked.host.size(); ++i)
      picked.listed[i] = ToDriveName(picked.host[i]);
  }
  return picked;
}

// The listing a search of "*" read, for the search right after it (see ListingReuse).
struct KeptListing {
  std::string folder;  // host path
  FileStamp stamp;
  std::vector<SearchRec> entries;  // every entry, described, before any mask
};

thread_local int reuseScopes = 0;
thread_local std::optional<KeptListing> kept;

std::vector<SearchRec> filtered(std::vector<SearchRec> described, std::string_view pattern,
                                std::uint32_t mask) {
  std::erase_if(described, [&](const SearchRec& rec) {
    return (rec.Attr & kFilteredBits & ~mask) || !wildcardMatch(pattern, rec.Name);
  });
  return described;
}

// The folder a pattern reads and the name pattern matched in it. A plain path
// ending in "\." or "\.." names the folder it leads to, as a name in its parent.
struct Target {
  HostPath folder;
  std::string name;
};

std::optional<Target> splitPattern(const std::string& pattern) {
  std::size_t nameStart = pattern.find_last_of("\\/");
  if (nameStart != std::string::npos)
    ++nameStart;
  else
    nameStart = hasDrive(pattern) ? 2 : 0;
  const std::string folderPart = pattern.substr(0, nameStart);
  std::string name = pattern.substr(nameStart);
  if (name.empty() || folderPart.find_first_of("*?") != std::string::npos ||
      name.find('\0') != std::string::npos)
    return std::nullopt;
  if (!isDots(name)) {
    auto folder = ResolveHostPath(folderPart);
    if (!folder) return std::nullopt;
    return Target{std::move(*folder), std::move(name)};
  }
  const auto named = ResolveHostPath(pattern);
  if (!named || named->DriveRoot) return std::nullopt;  // a root has no name to yield
  const std::size_t slash = named->Path.rfind('/');
  Target target;
  target.folder.Path = slash == 0 ? "/" : named->Path.substr(0, slash);
  target.name = ToDriveName(named->Path.substr(slash + 1));
  return target;
}

std::vector<SearchRec> listEntries(const std::string& pattern, std::uint32_t mask) {
  // A kept listing serves only the search right after the one that read it.
  std::optional<KeptListing> last = std::exchange(kept, std::nullopt);
  const auto target = splitPattern(pattern);
  if (!target) return {};
  const HostPath& folder = target->folder;
  const std::string_view name = target->name;
  const timespec start = StampClock();
  DIR* dir = opendir(folder.Path.c_str());  // glibc opens it close-on-exec
  if (!dir) return {};
  const std::optional<FileStamp> stamp =
      reuseScopes > 0 ? StampOf(dirfd(dir)) : std::optional<FileStamp>();
  const bool wildcard = name.find_first_of("*?") != std::string_view::npos;
  if (stamp && wildcard && last && last->folder == folder.Path && last->stamp == *stamp) {
    closedir(dir);
    return filtered(std::move(last->entries), name, mask);
  }

  const bool keep = stamp && name == "*" && stamp->SettledBefore(start);
  std::vector<SearchRec> entries;
  std::string path = folder.Path;
  if (path.back() != '/') path += '/';
  Picked names = matchingNames(dir, folder.DriveRoot, name);
  const std::size_t count = names.host.size();
  if (!wildcard) {  // a plain name yields its first entry, or nothing
    for (std::size_t i = 0; i < count; ++i) {
      SearchRec rec;
      if (!describe(dirfd(dir), path, names.host[i], rec)) continue;
      rec.Name = std::move(names.listed[i]);
      if (!(rec.Attr & kFilteredBits & ~mask)) entries.push_back(std::move(rec));
      break;
    }
    closedir(dir);
    return entries;
  }
  const auto dots = std::size_t(std::find_if_not(names.listed.begin(), names.listed.end(), isDots) -
                                names.listed.begin());
  const std::span<const std::string> rest = std::span(names.listed).subspan(dots);
  // The listing order is worked out while the entries are described, which waits on the
  // file system many times as long; for a large folder, on a thread of its own.
  std::future<std::vector<std::size_t>> order =
      std::async(rest.size() >= kOrderAside ? std::launch::async : std::launch::deferred,
                 [rest] { return naturalOrder(rest); });
  std::vector<SearchRec> described(count);
  std::vector<char> present(count);  // not vector<bool>: its bits are shared by threads
  describeAll(dirfd(dir), path, names.host, described, present);
  closedir(dir);
  const std::vector<std::size_t> restOrder = order.get();
  entries.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = k < dots ? k : dots + restOrder[k - dots];
    SearchRec& rec = described[i];
    if (!present[i] || !(keep || !(rec.Attr & kFilteredBits & ~mask))) continue;
    rec.Name = std::move(names.listed[i]);
    entries.push_back(std::move(rec));
  }
  if (!keep) return entries;
  kept = KeptListing{folder.Path, *stamp, entries};
  return filtered(std::move(entries), name, mask);
}

}  // namespace

ListingReuse::ListingReuse() { ++reuseScopes; }

ListingReuse::~ListingReuse() {
  if (--reuseScopes == 0) kept.reset();
}

bool DirSearch::first(const std::string& pattern, std::uint32_t mask, SearchRec& rec) {
  close();
  entries_ = listEntries(pattern, mask);
  return next(rec);
}

bool DirSearch::next(SearchRec& rec) {
  if (pos_ == entries_.size()) return false;
  rec = std::move(entries_[pos_++]);
  return true;
}

void DirSearch::close() {
  entries_ = std::vector<SearchRec>();
  pos_ = 0;
}

}  // namespace platform
