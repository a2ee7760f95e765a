// The same queries through Quillora's platform::DirSearch, same output as findprobe.exe:
//   ourprobe [-cd DIR] PATTERN...   (DIR in drive form, resolved through the drive table)
// Build: see run.sh.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dirsearch.h"
#include "drives.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-w")) continue;
    if (!std::strcmp(argv[i], "-cd") && i + 1 < argc) {
      const auto host = platform::ToHostPath(argv[++i]);
      if (!host || chdir(host->c_str()) != 0) std::printf("CD FAIL\n");
      continue;
    }
    std::printf("== %s\n", argv[i]);
    platform::DirSearch search;
    platform::SearchRec rec;
    if (!search.first(argv[i], 0x3F, rec)) {
      std::printf("FAIL\n");
      continue;
    }
    do std::printf("%u\t%s\n", rec.Attr, rec.Name.c_str());
    while (search.next(rec));
  }
  return 0;
}
