// JPEG helpers of the picture tests: a plain libjpeg decode to compare with, byte
// surgery on fixture files, and CMYK files the fixtures do not make.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace jpegtools {

// libjpeg's own decode at scale num/8, to RGB, as a Format_RGB32 image; EXIF is ignored.
QImage plainDecode(const QByteArray& jpeg, int num);

// The picture turned the way EXIF orientation 1..8 says, through Qt's own transforms.
QImage turned(const QImage& image, int orientation);

struct Segment {
  qsizetype begin, end;  // from the SOS marker to the end of the scan's data
};
QList<Segment> scans(const QByteArray& jpeg);

// A progressive file whose scan at index (the first by default) is repeated until the
// file holds total scans. Each repeat's data is whole: a first scan gives the same
// coefficients again, a refining one finds the coefficients it expects (or warns).
QByteArray withScans(const QByteArray& jpeg, int total, int index = 0);

// A flat grey progressive picture, with Huffman tables fitted to it: its scans of the
// higher coefficients are runs of empty blocks a few bytes long.
QByteArray flatProgressive(int width, int height);

// The file with its frame header claiming another size.
QByteArray withFrameSize(const QByteArray& jpeg, int width, int height);

// Where the first scan's entropy-coded data begins, just past its SOS header.
qsizetype firstScanData(const QByteArray& jpeg);

// Where the first segment of the marker (0xC0 for SOF0, 0xDA for SOS, ...) begins, at its
// 0xFF, among those up to the first scan; -1 when there is none.
qsizetype segmentOf(const QByteArray& jpeg, int marker);

// The file rewritten without loss as a sequential file with one scan per component.
QByteArray withScanPerComponent(const QByteArray& jpeg);

// The file with an extra marker segment right after SOI.
QByteArray withSegmentFirst(const QByteArray& jpeg, int marker, const QByteArray& payload);

// A flat 16 x 16 picture of one stored CMYK value, written as CMYK or as YCCK, with or
// without the Adobe marker.
QByteArray flatCmykJpeg(const unsigned char cmyk[4], bool ycck, bool adobe);

// A flat 16 x 16 picture of two components: a colour space no display knows.
QByteArray twoComponentJpeg();

}  // namespace jpegtools
