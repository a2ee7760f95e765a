// Decoding one picture ahead on a worker thread, for the load expected next (the
// viewer's next step), so that it shows at once when it comes. Never are two decodes of
// the same picture under way: a load of the picture being decoded ahead waits for that
// decode, and a decode for a guess that did not come true is abandoned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
  // for exactly these and the file is still the one read then (same inode, size,
  // modification and change times); nothing otherwise. A decode of it under way is
  // waited for; one not begun is left to the caller, and one of another picture is
  // abandoned. A failure found ahead is thrown here, as the load would have thrown it.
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
    Key key;
    platform::FileStamp file;
    Picture picture;
    std::optional<PictureError> failure;
  };
  static Key keyOf(const std::string& hostPath, const std::string& displayName,
                   const LoadOptions& options);
  std::optional<Result> decode(const Key& key);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<Key> asked_;    // not started yet
  std::optional<Key> running_;  // being decoded
  std::optional<Result> done_;
  // Stops the decode under way at its next batch of rows; the memory budget sets it too.
  std::atomic<bool> abandon_ = false;
  bool stopping_ = false;
  std::thread worker_;  // started by the first request
};

}  // namespace picture
