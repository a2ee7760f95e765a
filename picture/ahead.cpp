#include "ahead.h"

#include <ctime>
#include <tuple>

namespace picture {

namespace {

bool before(const timespec& a, const timespec& b) {
  return std::tie(a.tv_sec, a.tv_nsec) < std::tie(b.tv_sec, b.tv_nsec);
}

}  // namespace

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

std::optional<DecodeAhead::Stamp> DecodeAhead::stampOf(const std::string& hostPath) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool DecodeAhead::same(const Stamp& a, const Stamp& b) {
  const auto equal = [](const timespec& x, const timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         equal(a.modified, b.modified) && equal(a.changed, b.changed);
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
  const std::optional<Stamp> now = stampOf(hostPath);
  if (!now || !same(*now, result->file)) return std::nullopt;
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

// The file is stamped before and after it is read. Only a file last changed before the
// reading began is kept: a change within the same tick of the file system's clock would
// leave the stamp as it was.
std::optional<DecodeAhead::Result> DecodeAhead::decode(const Key& key) {
  timespec start;
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  const std::optional<Stamp> file = stampOf(key.hostPath);
  if (!file || !before(file->modified, start) || !before(file->changed, start)) return std::nullopt;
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
  const std::optional<Stamp> after = stampOf(key.hostPath);
  if (!after || !same(*after, *file)) return std::nullopt;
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
