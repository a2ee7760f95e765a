// libFuzzer target: the path and name code. The input is up to three strings
// separated by NUL bytes. Name matching, comparison and listing order are checked
// for the properties the listings rely on; path resolution and directory search run
// over a small tree of the target's own that the drive table points at, with the
// working folder inside it, so no path reaches outside it.
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dirsearch.h"
#include "drives.h"
#include "naturalorder.h"
#include "wildcard.h"

using platform::DirSearch;
using platform::SearchRec;

namespace {

void require(bool promise) {
  if (!promise) __builtin_trap();
}

std::string base;                // the temporary folder holding the tree
std::vector<std::string> roots;  // host roots of the drives

void removeTree() {
  const auto remove = [](const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
  };
  nftw(base.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

void makeTree() {
  char templ[] = "/tmp/quillora-fuzz-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  base = templ;
  std::atexit(removeTree);
  const std::string d = base + "/d";
  for (const char* dir :
       {"", "/Photos", "/Photos/2005", "/Фото", "/x.jpg", "/.hidden", "/a b", "/ЁЖ", "/ro",
        "/st*r"})
    if (mkdir((d + dir).c_str(), 0755) != 0) std::abort();
  for (const char* file :
       {"/a.jpg", "/B.JPG", "/Photos/2005/IMG_2.jpg", "/Photos/2005/IMG_10.jpg",
        "/Photos/2005/img_010.jpg", "/Фото/Кот.jpg", "/\xff\xfe.jpg", "/ЁЖ/ёж.JPG", "/.h.jpg",
        "/a\\..\\x.jpg", "/q?.jpg"}) {
    const int fd = open((d + file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
  chmod((d + "/ro").c_str(), 0555);
  // Links stay inside the tree: to a folder of it, to nothing, and to each other.
  if (symlink("Photos", (d + "/photos-link").c_str()) != 0 ||
      symlink("gone.jpg", (d + "/dangling.jpg").c_str()) != 0 ||
      symlink("loop-b", (d + "/loop-a").c_str()) != 0 ||
      symlink("loop-a", (d + "/loop-b").c_str()) != 0)
    std::abort();
  // E: lies inside D:, so the deepest root decides which drive a host path is on.
  roots = {d, d + "/Фото"};
  const std::string table = "D=" + roots[0] + ";E=" + roots[1];
  setenv("QUILLORA_DRIVES", table.c_str(), 1);
  if (chdir((d + "/Photos").c_str()) != 0) std::abort();
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

void checkNames(std::string_view a, std::string_view b, std::string_view c) {
  const bool match = platform::wildcardMatch(a, b);
  if (!hasWildcard(a)) require(match == platform::sameName(a, b));
  require(platform::wildcardMatch("*", b));
  if (match) {
    require(platform::wildcardMatch(std::string(a) + "*", b));
    require(platform::wildcardMatch("*" + std::string(a), b));
  }
  require(platform::sameName(a, a));
  require(platform::sameName(a, b) == platform::sameName(b, a));

  // The listing order must be a strict total order.
  const bool ab = platform::naturalLess(a, b), ba = platform::naturalLess(b, a);
  require(!platform::naturalLess(a, a));
  require(a == b ? !ab && !ba : ab != ba);
  const bool bc = platform::naturalLess(b, c), ac = platform::naturalLess(a, c);
  if (ab && bc) require(ac);
  if (!ab && !bc) require(!ac);
  // The listing sorts with keys made once per name: the same order.
  std::string names[3] = {std::string(c), std::string(b), std::string(a)};
  platform::sortNaturally(names);
  require(std::is_sorted(std::begin(names), std::end(names), [](const auto& x, const auto& y) {
    return platform::naturalLess(x, y);
  }));
}

bool onADrive(const std::string& host) {
  for (const std::string& root : roots)
    if (host == root || (host.starts_with(root) && host[root.size()] == '/')) return true;
  return false;
}

void checkPath(const std::string& path) {
  const auto host = platform::ToHostPath(path);
  if (!host) return;
  require(onADrive(*host));
  require(host->find("//") == std::string::npos && host->back() != '/');
  require(host->find("/./") == std::string::npos && host->find("/../") == std::string::npos);
  require(!host->ends_with("/.") && !host->ends_with("/.."));
  const auto drivePath = platform::FromHostPath(*host);
  require(drivePath.has_value());
  require(platform::ToHostPath(*drivePath) == host);
}

void checkSearch(const std::string& pattern) {
  for (const std::uint32_t mask : {std::uint32_t(platform::faDirectory), std::uint32_t(63)}) {
    DirSearch search;
    SearchRec rec;
    int count = 0;
    for (bool found = search.first(pattern, mask, rec); found; found = search.next(rec)) {
      require(!rec.Name.empty() && rec.Name.find('/') == std::string::npos);
      const std::uint32_t filtered =
          platform::faHidden | platform::faSysFile | platform::faVolumeId | platform::faDirectory;
      require((rec.Attr & filtered & ~mask) == 0);
      require(++count < 100);
    }
    search.close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  makeTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view fields[3];
  std::size_t start = 0;
  for (std::string_view& field : fields) {
    if (start > input.size()) break;
    const std::size_t end = std::min(input.find('\0', start), input.size());
    field = input.substr(start, end - start);
    start = end + 1;
  }
  checkNames(fields[0], fields[1], fields[2]);
  const std::string path(fields[0]);
  checkPath(path);
  checkSearch(path);
  return 0;
}
