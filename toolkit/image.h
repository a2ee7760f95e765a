// An image control that shows one picture. Loading decodes into a new picture
// and swaps it in only on success, so a failed load keeps what was shown. The file is
// read and decoded on a thread of its own while the windows go on (see loadloop.h), so
// new input abandons a load, which then changes nothing.
//
// Layout properties (dynamic): center, proportional, incrementalDisplay (bool).
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "filestamp.h"
#include "picture.h"

class QPainter;

namespace picture {
class DecodeAhead;
}  // namespace picture

namespace tk {

enum class Cursor { crArrow, crHandPoint };

class Image : public QWidget {
  Q_OBJECT
 public:
  explicit Image(QWidget* parent = nullptr);
  ~Image() override;

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  // Loads a picture file given its drive-form path (D:\Photos\a.jpg). Throws
  // picture::PictureError with the path and the cause, or Abandoned.
  void LoadFromFile(const std::string& path);
  // Decodes a picture file ahead on a worker thread, for a LoadFromFile of the same path
  // expected next: that load takes it if the file and the control's size are unchanged.
  // From then on, the picture a load replaces is kept beside it, for a step back.
  void DecodeAhead(const std::string& path);
  // Decodes ahead through this from now on: it may be at work already, since before the
  // control existed, on the picture the next load asks for.
  void UseDecodeAhead(std::shared_ptr<picture::DecodeAhead> ahead) { ahead_ = std::move(ahead); }
  // Drops what was decoded ahead and abandons a decode under way, and the picture kept,
  // each unless it is of a file in folder (drive form, with its trailing backslash): the
  // list they came from changed.
  void DropDecodeAheadOutside(const std::string& folder);
  // Loads a built-in picture from the program's resources (":/..."). It decodes on a
  // worker and is taken in when first needed (drawn, or asked for below).
  void LoadFromResource(const QString& name);

  // The picture's own size (turned upright), empty when there is none.
  QSize PictureSize() const {
    settle();
    return pictureSize_;
  }
  // The drive-form path of the file shown; empty for a built-in picture.
  const std::string& PicturePath() const { return displayName_; }
  // What is drawn, as decoded (possibly DCT-scaled below the picture's size), in device
  // pixels: its device pixel ratio is the control's.
  const QImage& Decoded() const {
    settle();
    return image_;
  }

  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetWidth(int w) { resize(w, height()); }
  void SetHeight(int h) { resize(width(), h); }

  void SetCursor(Cursor cursor);
  Cursor GetCursor() const { return cursor_; }

  // Where the picture is drawn inside the control, in the layout's (logical) pixels.
  QRect DrawRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Loading;
  picture::LoadOptions loadOptions() const;
  void load(const std::string& hostPath, const std::string& displayName);
  void takePicture(picture::Picture& loaded) const;
  void keepShown(const std::string& nextHostPath);
  void decodeAgainIfLarger();
  // Takes in a built-in picture decoding in the background, if there is one.
  void settle() const;
  QSize deviceSize() const;
  QRect deviceTarget(QSize pictureSize) const;
  QRect partOfControl(const QRect& part, QSize imageSize) const;
  void drawPicture(QPainter& painter, const QImage& image, QSize pictureSize);

  // Mutable: a built-in picture decoding in the background is taken in when first asked
  // for, by the const getters too.
  mutable QImage image_;
  mutable QSize pictureSize_;
  mutable std::future<picture::Picture> resource_;  // a built-in picture being decoded
  std::string hostPath_, displayName_;              // for decoding again when the control grows
  // What the picture shown was loaded for: the size options, and the file's stamp when its
  // read began (nothing when the file was changing then).
  picture::LoadOptions shownFor_;
  std::optional<platform::FileStamp> shownStamp_;
  // Incremental display: the load whose rows are drawn, by synchronous repaints of the
  // parts that changed, in place of the picture before.
  std::shared_ptr<Loading> loading_;
  Loading* underWay_ = nullptr;    // the load waiting now, innermost
  bool resizedMeanwhile_ = false;  // while it waited
  // The decoded picture scaled to the drawn size, made once per size.
  mutable QImage scaled_;
  // Made by the first DecodeAhead; shared with the thread of a load that joins it.
  std::shared_ptr<picture::DecodeAhead> ahead_;
  std::string aheadPath_;  // the drive-form path last asked for
  std::string keptPath_;   // the drive-form path of the picture last kept
  Cursor cursor_ = Cursor::crArrow;
};

}  // namespace tk
