#include "ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "detached.h"

namespace picture {

namespace {

// How often a load joined to a decode looks whether it was abandoned meanwhile.
constexpr std::chrono::milliseconds kAbandonCheck(10);

}  // namespace

// One decode, shared by its thread and whoever asked for it or joined it.
struct DecodeAhead::Job {
  explicit Job(Key k) : key(std::move(k)) {}
  const Key key;
  std::atomic<bool> abandon = false;  // set by a later guess, a drop, or the budget
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<Result> result;  // when done: nothing if abandoned or the file changed
  // The progress of a load that joined; fresh until it has been shown the whole picture.
  std::function<void(const QImage&, const QRect&)> watcher;
  bool fresh = false;
};

DecodeAhead::~DecodeAhead() { drop(); }

DecodeAhead::Key DecodeAhead::keyOf(const std::string& hostPath, const std::string& displayName,
                                    const LoadOptions& options) {
  return {hostPath, displayName, options.fitInto, options.drawnSize};
}

void DecodeAhead::request(const std::string& hostPath, const std::string& displayName,
                          const LoadOptions& options) {
  Key key = keyOf(hostPath, displayName, options);
  const std::lock_guard lock(mutex_);
  if (job_ && job_->key == key) return;
  if (job_) job_->abandon = true;
  job_ = std::make_shared<Job>(std::move(key));
  startDetached([job = job_] { work(job); });
}

std::optional<Picture> DecodeAhead::take(const std::string& hostPath,
                                         const std::string& displayName,
                                         const LoadOptions& options) {
  std::shared_ptr<Job> job;
  {
    const std::lock_guard lock(mutex_);
    if (!job_) return std::nullopt;
    if (!(job_->key == keyOf(hostPath, displayName, options))) {
      // A picture already decoded stays for its own load; a decode under way stops.
      const std::lock_guard jobLock(job_->mutex);
      if (!job_->done) {
        job_->abandon = true;
        job_.reset();
      }
      return std::nullopt;
    }
    job = std::move(job_);
    job_.reset();
  }
  std::optional<Result> result;
  {
    std::unique_lock lock(job->mutex);
    if (!job->done && options.progress) {
      job->watcher = options.progress;
      job->fresh = true;
    }
    // The wait is for a thread that may be stuck in a read: the caller's abandon ends it.
    while (!job->ended.wait_for(lock, kAbandonCheck, [&] { return job->done; })) {
      if (options.abandon && options.abandon->load()) {
        job->watcher = nullptr;
        job->abandon = true;
        throw LoadAbandoned();
      }
    }
    job->watcher = nullptr;
    result = std::move(job->result);
  }
  if (!result) return std::nullopt;
  const std::optional<platform::FileStamp> now = platform::StampOf(hostPath);
  if (!now || !(*now == result->file)) return std::nullopt;
  if (result->failure) throw *result->failure;
  return std::move(result->picture);
}

void DecodeAhead::drop() {
  const std::lock_guard lock(mutex_);
  if (job_) job_->abandon = true;
  job_.reset();
}

void DecodeAhead::wait() {
  std::shared_ptr<Job> job;
  {
    const std::lock_guard lock(mutex_);
    job = job_;
  }
  if (!job) return;
  std::unique_lock lock(job->mutex);
  job->ended.wait(lock, [&] { return job->done; });
}

// The file is stamped before and after it is read, and kept only when it had settled
// before the reading began.
std::optional<DecodeAhead::Result> DecodeAhead::decode(Job& job) {
  const timespec start = platform::StampClock();
  const Key& key = job.key;
  const std::optional<platform::FileStamp> file = platform::StampOf(key.hostPath);
  if (!file || !file->SettledBefore(start)) return std::nullopt;
  Result result{*file, {}, {}};
  LoadOptions options;
  options.fitInto = key.fitInto;
  options.drawnSize = key.drawnSize;
  options.abandon = &job.abandon;
  options.yields = true;
  // Shown only to a load that joins: to it first the whole picture as decoded so far.
  options.progress = [&job](const QImage& partial, const QRect& changed) {
    const std::lock_guard lock(job.mutex);
    if (!job.watcher) return;
    job.watcher(partial, job.fresh ? partial.rect() : changed);
    job.fresh = false;
  };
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

void DecodeAhead::work(const std::shared_ptr<Job>& job) {
  std::optional<Result> result = decode(*job);
  const std::lock_guard lock(job->mutex);
  if (!job->abandon) job->result = std::move(result);
  job->done = true;
  job->ended.notify_all();
}

}  // namespace picture
