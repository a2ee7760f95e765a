/*
 * Makes, decodes and edits JPEG streams in memory, partly through libjpeg and partly by patching
 * bytes. The byte edits that look for a segment share one walk over the headers, which steps by
 * each segment's own length and ends at the first SOS; the list of scans carries on from there.
 * Flat pictures come from one compressor routine that takes its settings as a callback. No state
 * is kept between calls, and an edit returns a new array. libjpeg's standard error handler ends
 * the process, so what is decoded must be well formed.
 */
#include "jpegtools.h"

#include <QTransform>
#include <cstdlib>
#include <functional>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

namespace jpegtools {

namespace {

const unsigned char* bytesOf(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

// Offsets of the marker segments up to the first scan's data or EOI, each at its 0xFF.
// The files come from libjpeg's compressor: no fill bytes between segments.
QList<qsizetype> segmentsBeforeData(const QByteArray& jpeg) {
  const unsigned char* b = bytesOf(jpeg);
  QList<qsizetype> result;
  for (qsizetype pos = 2; pos + 4 <= jpeg.size() && b[pos] == 0xFF && b[pos + 1] != 0xD9;) {
    result.append(pos);
    if (b[pos + 1] == 0xDA) break;
    // The big-endian length counts its own two bytes but not the marker's: 0x00 0x10 is 16, so the
    // next segment is 18 bytes on.
    pos += 2 + (b[pos + 2] << 8 | b[pos + 3]);
  }
  return result;
}

// A picture of one pixel value throughout, in the given colour space, with libjpeg's
// defaults changed by setUp.
QByteArray flatJpeg(int width, int height, const unsigned char* pixel, J_COLOR_SPACE space,
                    const std::function<void(jpeg_compress_struct&)>& setUp) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  // The pixel passed in must hold this many bytes, since each one is copied into the row below.
  cinfo.input_components = space == JCS_CMYK ? 4 : space == JCS_UNKNOWN ? 2 : 3;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  // Runs after jpeg_set_defaults, which would overwrite its changes, and before
  // jpeg_start_compress, which fixes the settings.
  setUp(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), pixel, pixel + cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final once jpeg_finish_compress has run. Destroying the compressor
  // does not free the buffer, so it is copied and then freed here.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

}  // namespace

QImage plainDecode(const QByteArray& jpeg, int num) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);  // only ever given good files
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytesOf(jpeg), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = num;
  cinfo.scale_denom = 8;
  // jpeg_read_header picks a default output space, so this must follow it; jpeg_start_decompress
  // then works out the output size used below.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  QImage image(cinfo.output_width, cinfo.output_height, QImage::Format_RGB32);
  std::vector<unsigned char> row(cinfo.output_width * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
      out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

QImage turned(const QImage& image, int orientation) {
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.mirrored(true, true);
    case 4:
      return image.mirrored(false, true);
    case 5:
      // Turning clockwise and then mirroring swaps rows and columns: in an image of height h, (x,
      // y) goes to (h-1-y, x) and then to (y, x).
      return turned(image, 6).mirrored(true, false);
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:
      return turned(image, 8).mirrored(true, false);
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

QList<Segment> scans(const QByteArray& jpeg) {
  const unsigned char* b = bytesOf(jpeg);
  const qsizetype n = jpeg.size();
  QList<Segment> result;
  // The walk ends on the first SOS, so this is where the scans start. The file must have at least
  // one segment, as last() needs a list that is not empty.
  qsizetype pos = segmentsBeforeData(jpeg).last();
  while (pos + 4 <= n && b[pos] == 0xFF && b[pos + 1] != 0xD9) {
    qsizetype end = pos + 2 + (b[pos + 2] << 8 | b[pos + 3]);
    if (b[pos + 1] == 0xDA) {
      // Entropy-coded data runs to the next marker other than a stuffed byte or a restart.
      while (end + 1 < n &&
             !(b[end] == 0xFF && b[end + 1] != 0 && (b[end + 1] < 0xD0 || b[end + 1] > 0xD7)))
        ++end;
      result.append({pos, end});
    }
    // Segments between scans, such as Huffman tables, are stepped over by their length and not
    // listed.
    pos = end;
  }
  return result;
}

QByteArray withScans(const QByteArray& jpeg, int total, int index) {
  const QList<Segment> all = scans(jpeg);
  const Segment scan = all[index];
  const QByteArray copy = jpeg.mid(scan.begin, scan.end - scan.begin);
  QByteArray result = jpeg.left(scan.end);
  // With 10 scans and a total of 120 this adds 110 copies; a total of 10 or less adds none. The
  // copies hold no Huffman tables, so they go right after their original, while its tables are
  // still in force.
  for (qsizetype i = all.size(); i < total; ++i) result += copy;
  return result + jpeg.mid(scan.end);
}

QByteArray flatProgressive(int width, int height) {
  const unsigned char grey[3] = {128, 128, 128};
  return flatJpeg(width, height, grey, JCS_RGB, [](jpeg_compress_struct& cinfo) {
    cinfo.optimize_coding = TRUE;
    jpeg_simple_progression(&cinfo);
  });
}

QByteArray withFrameSize(const QByteArray& jpeg, int width, int height) {
  QByteArray result = jpeg;
  for (const qsizetype pos : segmentsBeforeData(jpeg)) {
    const unsigned char marker = bytesOf(jpeg)[pos + 1];
    if (marker < 0xC0 || marker > 0xC2) continue;
    // After the marker, the length and one byte of precision come height and width, high byte
    // first: 60000 is 0xEA60, stored as 0xEA, 0x60.
    result[pos + 5] = char(height >> 8);
    result[pos + 6] = char(height);
    result[pos + 7] = char(width >> 8);
    result[pos + 8] = char(width);
  }
  return result;
}

qsizetype firstScanData(const QByteArray& jpeg) {
  const qsizetype sos = segmentsBeforeData(jpeg).last();
  const unsigned char* b = bytesOf(jpeg);
  // For three components the SOS length is 12, so the data begins 14 bytes after the marker's
  // 0xFF.
  return sos + 2 + (b[sos + 2] << 8 | b[sos + 3]);
}

qsizetype segmentOf(const QByteArray& jpeg, int marker) {
  for (const qsizetype pos : segmentsBeforeData(jpeg))
    if (bytesOf(jpeg)[pos + 1] == marker) return pos;
  return -1;
}

QByteArray withScanPerComponent(const QByteArray& jpeg) {
  jpeg_decompress_struct in;
  jpeg_error_mgr inErr;
  in.err = jpeg_std_error(&inErr);  // only ever given good files
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, bytesOf(jpeg), jpeg.size());
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  jpeg_compress_struct out;
  jpeg_error_mgr outErr;
  out.err = jpeg_std_error(&outErr);
  jpeg_create_compress(&out);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_copy_critical_parameters(&in, &out);
  std::vector<jpeg_scan_info> script(std::size_t(in.num_components));
  for (int c = 0; c < in.num_components; ++c) script[c] = {1, {c}, 0, 63, 0, 0};
  // Set after jpeg_copy_critical_parameters, which resets the scan script. Each entry covers one
  // component's coefficients 0 to 63 at full precision; the vector must live until compression
  // finishes.
  out.scan_info = script.data();
  out.num_scans = in.num_components;
  jpeg_write_coefficients(&out, coefficients);
  // The coefficients are encoded here, not in jpeg_write_coefficients, and their arrays belong to
  // the decompressor, so it must not be finished or destroyed earlier.
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(size));
  std::free(bytes);
  return result;
}

QByteArray withSegmentFirst(const QByteArray& jpeg, int marker, const QByteArray& payload) {
  // The length field counts itself: a payload of 10 bytes is stored as 12. It has 16 bits, so a
  // payload can be at most 65533 bytes.
  const qsizetype length = payload.size() + 2;
  QByteArray segment;
  segment += char(0xFF);
  segment += char(marker);
  segment += char(length >> 8);
  segment += char(length);
  return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

QByteArray flatCmykJpeg(const unsigned char cmyk[4], bool ycck, bool adobe) {
  return flatJpeg(16, 16, cmyk, JCS_CMYK, [&](jpeg_compress_struct& cinfo) {
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    // Must follow jpeg_set_colorspace, which turns the Adobe marker on for CMYK and YCCK.
    cinfo.write_Adobe_marker = adobe;
    jpeg_set_quality(&cinfo, 100, TRUE);
  });
}

QByteArray twoComponentJpeg() {
  const unsigned char pixel[2] = {100, 200};
  // JCS_UNKNOWN makes libjpeg store the two components as they are, with no colour conversion, so
  // the defaults need no change.
  return flatJpeg(16, 16, pixel, JCS_UNKNOWN, [](jpeg_compress_struct&) {});
}

}  // namespace jpegtools
