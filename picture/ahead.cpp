#include "ahead.h"

namespace picture {

DecodeAhead::~DecodeAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    abandon_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

DecodeAhead::Key DecodeAhead::keyOf(const std::string& hostPath, const std::string& displayName,
                                    const LoadOptions& options) {
  return {hostPath, displayName, options.fitInto, options.drawnSize};
}

void DecodeAhead::request(const std::string& hostPath, const std::string& displayName,
                          const LoadOptions& options) {
  Key key = keyOf(hostPath, displayName, options);
  {
    const std::lock_guard lock(mutex_);
    if (done_ && done_->key == key) return;
    done_.reset();
    asked_.reset();
    if (running_ == key) return;
    if (running_) abandon_ = true;
    asked_ = std::move(key);
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

std::optional<Picture> DecodeAhead::take(const std::string& hostPath,
                                         const std::string& displayName,
                                         const LoadOptions& options) {
  const Key key = keyOf(hostPath, displayName, options);
  std::optional<Result> result;
  {
    std::unique_lock lock(mutex_);
    if (asked_ == key) {
      asked_.reset();  // not begun: the load itself, with its progress, does it no later
      idle_.notify_all();
      return std::nullopt;
    }
    if (running_ == key)
      idle_.wait(lock, [&] { return !(running_ == key); });
    else if (running_)
      abandon_ = true;
    if (!done_ || !(done_->key == key)) return std::nullopt;
    result = std::move(done_);
    done_.reset();
  }
  const std::optional<platform::FileStamp> now = platform::StampOf(hostPath);
  if (!now || !(*now == result->file)) return std::nullopt;
  if (result->failure) throw *result->failure;
  return std::move(result->picture);
}

void DecodeAhead::drop() {
  const std::lock_guard lock(mutex_);
  asked_.reset();
  done_.reset();
  if (running_) abandon_ = true;
  idle_.notify_all();
}

void DecodeAhead::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !asked_ && !running_; });
}

// The file is stamped before and after it is read, and kept only when it had settled
// before the reading began.
std::optional<DecodeAhead::Result> DecodeAhead::decode(const Key& key) {
  const timespec start = platform::StampClock();
  const std::optional<platform::FileStamp> file = platform::StampOf(key.hostPath);
  if (!file || !file->SettledBefore(start)) return std::nullopt;
  Result result{key, *file, {}, {}};
  LoadOptions options;
  options.fitInto = key.fitInto;
  options.drawnSize = key.drawnSize;
  options.abandon = &abandon_;
  try {
    result.picture = loadPicture(key.hostPath, key.displayName, options);
  } catch (const PictureError& e) {
    result.failure = e;
  } catch (const std::exception&) {
    // Abandoned, given no room in the memory budget, or out of memory: the load itself
    // will decode it, or meet the same fault.
    return std::nullopt;
  }
  const std::optional<platform::FileStamp> after = platform::StampOf(key.hostPath);
  if (!after || !(*after == *file)) return std::nullopt;
  return result;
}

void DecodeAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || asked_; });
    if (stopping_) return;
    running_ = std::move(asked_);
    asked_.reset();
    abandon_ = false;
    lock.unlock();
    std::optional<Result> result = decode(*running_);
    lock.lock();
    // Abandoned, or a request for another picture made meanwhile supersedes this one.
    if (!abandon_ && !asked_) done_ = std::move(result);
    running_.reset();
    idle_.notify_all();
  }
}

}  // namespace picture
