// Decoding one picture ahead, for the load expected next (the viewer's next step), so that
// it shows at once when it comes; and keeping the picture just left, for a step back. Never
// are two decodes of the same picture under way: a load of the picture being decoded ahead
// joins that decode and shows its progress, and a decode for a guess that did not come true
// is abandoned. Each decode runs on a thread nobody waits for: one stuck in a read on a
// share that stopped answering is left behind.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "budget.h"
#include "filestamp.h"
#include "picture.h"

namespace picture {

// The stamp of the file as a read beginning now finds it, when it had settled before: what
// the read gives holds for the file while its stamp stays the same (Unchanged after the read).
std::optional<platform::FileStamp> StampBeforeRead(const std::string& hostPath);
bool Unchanged(const std::string& hostPath, const platform::FileStamp& stamp);

class DecodeAhead {
 public:
  DecodeAhead() = default;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;
  ~DecodeAhead();  // abandons a decode under way

  // What a decode is for: a load expected next, which gives way to any load for display
  // (one core, and only the memory the budget has free); or a load for display expected
  // at once (the picture the program starts on), which takes what such a load takes and
  // keeps the last whole picture it made, for the load that joins it to show at once.
  enum class Use { Ahead, Display };

  // Starts loadPicture(hostPath, displayName, options) in the background, without its
  // progress. What was asked or decoded before and is not this is dropped, and a decode
  // of another picture under way abandoned: one picture ahead at most. Nothing is decoded
  // when this is the picture kept.
  void request(const std::string& hostPath, const std::string& displayName,
               const LoadOptions& options, Use use = Use::Ahead);

  // The result of loadPicture(hostPath, displayName, options) when it was decoded ahead
  // for exactly these (progress and abandon aside) and the file is still the one read then
  // (same inode, size, modification and change times); nothing otherwise, and one of
  // another picture is abandoned. A decode of it under way is joined: options.progress
  // sees it from there on, starting with the whole picture as decoded so far, until it
  // ends, or until options.abandon is set, which abandons it too and throws LoadAbandoned.
  // A failure found ahead is thrown here, as the load would have thrown it. The picture
  // kept is taken the same way; it goes either way, the load of another picture needing the
  // room. With file, it is set to the stamp the file had when the picture's read began.
  std::optional<Picture> take(const std::string& hostPath, const std::string& displayName,
                              const LoadOptions& options, platform::FileStamp* file = nullptr);

  // Keeps a picture loaded for these, from the file as stamped when its read began (the one
  // just left, for a step back), in place of the one kept before. It holds its bytes in the
  // budget of decodes as work that yields: not kept without room, dropped when a load for
  // display needs it.
  void keep(const std::string& hostPath, const std::string& displayName, const LoadOptions& options,
            const platform::FileStamp& file, Picture picture);

  // Drops what was asked or decoded, and abandons a decode under way; and the picture kept.
  void drop();
  void dropAsked();
  void dropKept();

  // Waits until what was asked has been decoded (how a test knows it is there).
  void wait();

 private:
  struct Key {
    std::string hostPath, displayName;
    QSize fitInto;
    bool drawnSize;
    bool operator==(const Key&) const = default;
  };
  struct Result {
    platform::FileStamp file;
    Picture picture;
    std::optional<PictureError> failure;
  };
  struct Job;
  struct Kept {
    Key key;
    platform::FileStamp file;
    Picture picture;
    std::unique_ptr<std::atomic<bool>> yield;  // set by the budget when a display load needs it
    MemoryBudget::Claim claim;
  };
  static Key keyOf(const std::string& hostPath, const std::string& displayName,
                   const LoadOptions& options);
  static std::optional<Result> decode(Job& job);
  static void work(const std::shared_ptr<Job>& job);

  std::mutex mutex_;
  std::shared_ptr<Job> job_;  // the picture asked for: being decoded, or decoded
  std::unique_ptr<Kept> kept_;
};

}  // namespace picture
