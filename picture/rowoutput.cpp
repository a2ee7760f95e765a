/*
 * Turns decoded rows into the upright picture. make() must succeed before rows are taken in; then
 * each pass begins with restart(), hands over its rows through took() or store(), and may end with
 * fillRest(). Rows that are not in place go through the scaler, if there is one, and on to
 * placeRow(), which writes them by the steps make() worked out. placed_ counts finished rows on
 * the stored axes, before turning.
 */
#include "rowoutput.h"

#include <algorithm>

#include "orientation.h"

namespace picture {

RowOutput::RowOutput(QSize decoded, QSize kept, int orientation)
    : decoded_(decoded), kept_(kept), orientation_(orientation) {
  // Having a scaler is what marks the picture as scaled; inPlace() relies on it.
  if (kept != decoded) scaler_.emplace(decoded, kept);
}

// Needs only the sizes, so it can be asked before make() allocates anything.
std::size_t RowOutput::bytes() const {
  const std::size_t width = std::size_t(decoded_.width());
  std::size_t bytes = std::size_t(kept_.width()) * std::size_t(kept_.height()) * sizeof(QRgb) +
                      std::size_t(decoded_.height()) * sizeof(JSAMPROW);
  if (!inPlace()) bytes += width * kStripRows * sizeof(QRgb);
  if (scaler_) bytes += width * 32 + std::size_t(kept_.width()) * sizeof(QRgb);
  return bytes;
}

bool RowOutput::make() {
  image_ = QImage(upright(kept_, orientation_), QImage::Format_RGB32);
  if (image_.isNull()) return false;
  // Taken once: nothing below may detach the image, which progress may share.
  QRgb* const bits = reinterpret_cast<QRgb*>(image_.bits());
  // Placement counts in pixels, and a pixel is four bytes.
  const std::ptrdiff_t stride = image_.bytesPerLine() / 4;
  const int width = decoded_.width();
  if (inPlace()) {
    rows_.resize(std::size_t(decoded_.height()));
    for (int y = 0; y < decoded_.height(); ++y)
      rows_[std::size_t(y)] = reinterpret_cast<JSAMPROW>(bits + y * stride);
    return true;
  }
  strip_.resize(std::size_t(kStripRows) * std::size_t(width));
  rows_.resize(kStripRows);
  for (int r = 0; r < kStripRows; ++r)
    rows_[std::size_t(r)] = reinterpret_cast<JSAMPROW>(strip_.data() + std::ptrdiff_t(r) * width);
  // From the kept size, not the decoded one: rows are scaled before they are turned.
  const Placement p = placementOf(kept_, stride, orientation_);
  origin_ = bits + p.origin;
  rowStep_ = p.rowStep;
  colStep_ = p.colStep;
  return true;
}

// The pixels stay, so an earlier pass shows until new rows cover it.
void RowOutput::restart() {
  if (scaler_) scaler_->restart();
  placed_ = 0;
}

// In place the rows are already in the picture, and only the count moves.
void RowOutput::took(int y, int count) {
  if (inPlace())
    placed_ = y + count;
  else
    store(y, strip_.data(), count);
}

// The scaler is not told y, so with one the rows must come in order from the top after restart().
// It numbers the rows it hands back itself, and placed_ follows those.
void RowOutput::store(int y, const QRgb* pixels, int count) {
  const int width = decoded_.width();
  if (scaler_) {
    scaler_->addRows(pixels, width, count,
                     [this](int row, const QRgb* scaled) { placeRow(row, scaled); });
    return;
  }
  for (int r = 0; r < count; ++r) {
    const QRgb* const row = pixels + std::ptrdiff_t(r) * width;
    if (inPlace()) {
      std::copy_n(row, width, reinterpret_cast<QRgb*>(rows_[std::size_t(y + r)]));
      placed_ = y + r + 1;
    } else {
      placeRow(y + r, row);
    }
  }
}

void RowOutput::placeRow(int row, const QRgb* pixels) {
  QRgb* const dst = origin_ + row * rowStep_;
  // A step of one keeps the row contiguous, as in orientations 1 and 4.
  if (colStep_ == 1) {
    std::copy_n(pixels, kept_.width(), dst);
  } else {
    for (int x = 0; x < kept_.width(); ++x) dst[x * colStep_] = pixels[x];
  }
  placed_ = row + 1;
}

// In place, placed_ stays where the pass left it; otherwise placeRow() carries it to the full
// height.
void RowOutput::fillRest() {
  if (inPlace()) {
    for (int y = placed_; y < kept_.height(); ++y)
      std::fill_n(reinterpret_cast<QRgb*>(rows_[std::size_t(y)]), kept_.width(), kNotYetDecoded);
    return;
  }
  const std::vector<QRgb> grey(std::size_t(kept_.width()), kNotYetDecoded);
  for (int y = placed_; y < kept_.height(); ++y) placeRow(y, grey.data());
}

}  // namespace picture
