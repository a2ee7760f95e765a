// Decoding one picture ahead, for the load expected next (the viewer's next step), so that
// it shows at once when it comes. Never are two decodes of the same picture under way: a
// load of the picture being decoded ahead joins that decode and shows its progress, and a
// decode for a guess that did not come true is abandoned. Each decode runs on a thread
// nobody waits for: one stuck in a read on a share that stopped answering is left behind.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "filestamp.h"
#include "picture.h"

namespace picture {

class DecodeAhead {
 public:
  DecodeAhead() = default;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;
  ~DecodeAhead();  // abandons a decode under way

  // Starts loadPicture(hostPath, displayName, options) in the background, without its
  // progress. What was asked or decoded before and is not this is dropped, and a decode
  // of another picture under way abandoned: one picture ahead at most.
  void request(const std::string& hostPath, const std::string& displayName,
               const LoadOptions& options);

  // The result of loadPicture(hostPath, displayName, options) when it was decoded ahead
  // for exactly these (progress and abandon aside) and the file is still the one read then
  // (same inode, size, modification and change times); nothing otherwise, and one of
  // another picture is abandoned. A decode of it under way is joined: options.progress
  // sees it from there on, starting with the whole picture as decoded so far, until it
  // ends, or until options.abandon is set, which abandons it too and throws LoadAbandoned.
  // A failure found ahead is thrown here, as the load would have thrown it.
  std::optional<Picture> take(const std::string& hostPath, const std::string& displayName,
                              const LoadOptions& options);

  // Drops what was asked or decoded, and abandons a decode under way.
  void drop();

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
  static Key keyOf(const std::string& hostPath, const std::string& displayName,
                   const LoadOptions& options);
  static std::optional<Result> decode(Job& job);
  static void work(const std::shared_ptr<Job>& job);

  std::mutex mutex_;
  std::shared_ptr<Job> job_;  // the picture asked for: being decoded, or decoded
};

}  // namespace picture
