/*
 * Does the benchmark's work by direct library and system calls, as a yardstick. For a picture,
 * scaleFor picks the scale, readWhole loads the bytes and plainDecode turns them into pixels;
 * plainListing goes through a folder on its own. Pixels and attributes are dropped, since only the
 * cost of getting them counts.
 */
#include "plain.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

// Example: 6000 x 4000 in a box of 1500 x 900 is limited by height and drawn at 1350 x 900. 1/8
// gives 750 x 500, too small; 2/8 gives 1500 x 1000, which covers it, so 2 is returned.
int scaleFor(int width, int height, int boxWidth, int boxHeight) {
  long long drawnWidth = width, drawnHeight = height;
  if (width > boxWidth || height > boxHeight) {
    // Scaled by the side that limits; the other is truncated.
    if (1LL * boxWidth * height <= 1LL * boxHeight * width) {
      drawnWidth = boxWidth;
      // At least 1, as a very flat picture would otherwise truncate to a height of 0.
      drawnHeight = std::max(1LL, 1LL * height * boxWidth / width);
    } else {
      drawnWidth = std::max(1LL, 1LL * width * boxHeight / height);
      drawnHeight = boxHeight;
    }
  }
  for (int num = 1; num < 8; num *= 2) {
    // libjpeg's output at num/8 is the stored size times num/8, rounded up.
    if ((width * num + 7) / 8 >= drawnWidth && (height * num + 7) / 8 >= drawnHeight) return num;
  }
  return 8;
}

std::vector<unsigned char> readWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> file(std::size_t(st.st_size));
  for (std::size_t done = 0; done < file.size();) {
    // May give less than asked, hence the loop; 0 means the file ended before its stated size. An
    // empty file skips the loop.
    const ssize_t got = read(fd, file.data() + done, file.size() - done);
    if (got <= 0) throw std::runtime_error("cannot read " + path);
    done += std::size_t(got);
  }
  close(fd);
  return file;
}

void plainDecode(const std::vector<unsigned char>& file, int num) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // the benchmark's own files: an error ends it
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Set after jpeg_read_header, which fills in defaults, and before the start, which derives the
  // output size from it.
  cinfo.scale_num = JDIMENSION(num);
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t(cinfo.output_width) * 4;
  std::vector<JSAMPLE> pixels(stride * cinfo.output_height);
  std::vector<JSAMPROW> rows(cinfo.output_height);
  for (JDIMENSION y = 0; y < cinfo.output_height; ++y) rows[y] = pixels.data() + stride * y;
  // A call may give fewer rows than asked; output_scanline tells where to go on.
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void plainListing(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) throw std::runtime_error("cannot list " + folder);
  std::string path = folder + '/';
  const std::size_t baseLength = path.size();
  char value[128];
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    fstatat(dirfd(dir), entry->d_name, &st, 0);
    // Cut back to the folder's part, so that one buffer serves every entry.
    path.resize(baseLength);
    path += entry->d_name;
    getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  }
  closedir(dir);
}
