// Directory search over the host file system, with paths in drive-letter form
// (D:\Photos\2005\). A search is a find-first / find-next handle: first() fails
// when nothing at all is found, next() yields the rest, close() releases it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Attribute word bits of an entry.
enum : std::uint32_t {
  faReadOnly = 0x1,
  faHidden = 0x2,
  faSysFile = 0x4,
  faVolumeId = 0x8,
  faDirectory = 0x10,
  faArchive = 0x20,
  faNormal = 0x80,
  faReparsePoint = 0x400,
  faCompressed = 0x800,
  faNotContentIndexed = 0x2000,
};

struct SearchRec {
  std::string Name;        // name without the folder, the host's bytes in drive form (drivenames.h)
  std::uint32_t Attr = 0;  // attribute word
  std::int32_t Size = 0;   // low 32 bits of the byte count, as a signed number
  std::uint64_t FullSize = 0;
};

// While one lives on this thread, a search of the pattern "*" keeps the entries it read
// with their attributes, and the search right after it, if it is for the same folder
// with a wildcard pattern, filters those instead of reading the folder again, provided
// the folder is unchanged: same inode, modification and change times, both older than
// the reading. A handler whose searches follow each other reads the folder once.
class ListingReuse {
 public:
  ListingReuse();
  ~ListingReuse();
  ListingReuse(const ListingReuse&) = delete;
  ListingReuse& operator=(const ListingReuse&) = delete;
};

class DirSearch {
 public:
  DirSearch() = default;
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch() { close(); }

  // pattern: a folder path followed by a name pattern with * and ? (last
  // component only), or a plain full path. Entries carrying hidden, system,
  // volume-label or directory bits that mask lacks are passed over.
  bool first(const std::string& pattern, std::uint32_t mask, SearchRec& rec);
  bool next(SearchRec& rec);
  void close();

 private:
  // The whole listing is read, filtered and ordered by first(), so no host
  // handle stays open between the calls.
  std::vector<SearchRec> entries_;
  std::size_t pos_ = 0;
};

}  // namespace platform
