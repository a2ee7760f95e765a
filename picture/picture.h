// Picture loading and display geometry: JPEG files decoded through libjpeg into
// QImage, DCT-scaled to the size they will be drawn at.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "errors.h"

namespace picture {

struct LoadOptions {
  // The size of the control the picture will be drawn into; the decoder picks
  // the smallest DCT scale whose output still covers what the control draws.
  // Empty: decode at full size.
  QSize fitInto;
  // With fitInto: the picture comes out at exactly the size it is drawn at there
  // (fitRect), each pixel the average of the area it covers. The rows are scaled down
  // as they arrive, so the larger DCT-scaled picture is never held whole.
  bool drawnSize = false;
  // Incremental display: called with the picture as decoded so far (rows as they
  // arrive; for a progressive file, a whole coarser picture after scans 1, 4, 16 and 64)
  // and the part of it that changed since the last call (all of it at the first); the
  // last call shows the finished picture. Runs on the calling thread.
  // The image is the one being filled (rows not yet decoded are grey): copy it
  // with QImage::copy() to keep what it shows.
  std::function<void(const QImage& partial, const QRect& changed)> progress;
  // Once the flag is set, from any thread, the load stops at its next batch of rows or
  // piece of the file with LoadAbandoned: new input came, or the work is no longer wanted.
  std::atomic<bool>* abandon = nullptr;
  // Work that may be dropped (decoding ahead), with abandon: its memory comes only from
  // what the budget has free, and the budget sets the flag when a load for display needs
  // the room.
  bool yields = false;
};

// A load whose abandon flag was set, or that found no room in the budget.
class LoadAbandoned : public std::exception {
 public:
  const char* what() const noexcept override { return "the load was abandoned"; }
};

struct Picture {
  QImage image;      // as decoded (possibly scaled down), already turned upright, Format_RGB32
  QSize size;        // the picture's full size, turned upright
  int warnings = 0;  // libjpeg's warnings: a damaged file shows what could be decoded
};

// Loads the picture file at hostPath; displayName is the path the user knows
// (used in messages). The decoder is chosen by the extension without regard to
// case (.jpg, .jpeg); any other extension is an error that names it.
Picture loadPicture(const std::string& hostPath, const std::string& displayName,
                    const LoadOptions& options = {});

// Decodes JPEG bytes held in memory (a built-in picture, a fuzzer's input); no
// extension is looked at. displayName names the picture in messages.
Picture loadPictureFromMemory(const QByteArray& bytes, const std::string& displayName,
                              const LoadOptions& options = {});

// Where a picture of the given size is drawn in a control of the given size with
// Center and Proportional on: scaled down to fit with the aspect ratio kept
// (sizes truncated), never enlarged, centred.
QRect fitRect(QSize pictureSize, QSize controlSize);

}  // namespace picture
