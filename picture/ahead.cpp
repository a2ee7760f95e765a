#include "ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <utility>

#include "detached.h"

namespace picture {

namespace {

// How often a load joined to a decode looks whether it was abandoned meanwhile.
constexpr std::chrono::milliseconds kAbandonCheck(10);

}  // namespace

std::optional<platform::FileStamp> StampBeforeRead(const std::string& hostPath) {
  const timespec start = platform::StampClock();
  const std::optional<platform::FileStamp> file = platform::StampOf(hostPath);
  if (!file || !file->SettledBefore(start)) return std::nullopt;
  return file;
}

bool Unchanged(const std::string& hostPath, const platform::FileStamp& stamp) {
  const std::optional<platform::FileStamp> now = platform::StampOf(hostPath);
  return now && *now == stamp;
}

// One decode, shared by its thread and whoever asked for it or joined it.
struct DecodeAhead::Job {
  Job(Key k, Use u) : key(std::move(k)), use(u) {}
  const Key key;
  const Use use;
  std::atomic<bool> abandon = false;  // set by a later guess, a drop, or the budget
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<Result> result;  // when done: nothing if abandoned or the file changed
  // The progress of a load that joined; fresh until it has been shown the whole picture.
  std::function<void(const QImage&, const QRect&)> watcher;
  bool fresh = false;
  // For display, the last whole picture made while nobody watched (a progressive file's
  // coarse pass), shown to a load that joins before the next one comes.
  QImage whole;
};

DecodeAhead::~DecodeAhead() { drop(); }

DecodeAhead::Key DecodeAhead::keyOf(const std::string& hostPath, const std::string& displayName,
                                    const LoadOptions& options) {
  return {hostPath, displayName, options.fitInto, options.drawnSize};
}

void DecodeAhead::request(const std::string& hostPath, const std::string& displayName,
                          const LoadOptions& options, Use use) {
  Key key = keyOf(hostPath, displayName, options);
  const std::lock_guard lock(mutex_);
  if (job_ && job_->key == key) return;
  if (job_) job_->abandon = true;
  job_.reset();
  if (kept_ && kept_->key == key && !*kept_->yield) return;
  job_ = std::make_shared<Job>(std::move(key), use);
  startDetached([job = job_] { work(job); });
}

std::optional<Picture> DecodeAhead::take(const std::string& hostPath,
                                         const std::string& displayName, const LoadOptions& options,
                                         platform::FileStamp* file) {
  const Key key = keyOf(hostPath, displayName, options);
  std::unique_ptr<Kept> kept;
  std::shared_ptr<Job> job;
  {
    const std::lock_guard lock(mutex_);
    kept = std::move(kept_);
    if (kept && !(kept->key == key && !*kept->yield)) kept.reset();
    if (job_ && job_->key == key) {
      job = std::move(job_);
      job_.reset();
    } else if (job_) {
      // A picture already decoded stays for its own load; a decode under way stops.
      const std::lock_guard jobLock(job_->mutex);
      if (!job_->done) {
        job_->abandon = true;
        job_.reset();
      }
    }
  }
  if (kept) {
    if (!Unchanged(hostPath, kept->file)) return std::nullopt;
    if (file) *file = kept->file;
    return std::move(kept->picture);
  }
  if (!job) return std::nullopt;
  std::optional<Result> result;
  {
    std::unique_lock lock(job->mutex);
    if (!job->done && options.progress) {
      job->watcher = options.progress;
      job->fresh = true;
      if (!job->whole.isNull()) {
        const QImage whole = std::exchange(job->whole, {});
        options.progress(whole, whole.rect());
      }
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
  if (!result || !Unchanged(hostPath, result->file)) return std::nullopt;
  if (result->failure) throw *result->failure;
  if (file) *file = result->file;
  return std::move(result->picture);
}

void DecodeAhead::keep(const std::string& hostPath, const std::string& displayName,
                       const LoadOptions& options, const platform::FileStamp& file,
                       Picture picture) {
  Key key = keyOf(hostPath, displayName, options);
  dropKept();  // its room is free for this one
  auto yield = std::make_unique<std::atomic<bool>>(false);
  std::optional<MemoryBudget::Claim> claim =
      MemoryBudget::decodes().claimYielding(std::size_t(picture.image.sizeInBytes()), *yield);
  if (!claim) return;
  const std::lock_guard lock(mutex_);
  if (job_ && job_->key == key) {
    job_->abandon = true;
    job_.reset();
  }
  kept_ = std::make_unique<Kept>(
      Kept{std::move(key), file, std::move(picture), std::move(yield), std::move(*claim)});
}

void DecodeAhead::drop() {
  dropAsked();
  dropKept();
}

void DecodeAhead::dropAsked() {
  const std::lock_guard lock(mutex_);
  if (job_) job_->abandon = true;
  job_.reset();
}

void DecodeAhead::dropKept() {
  const std::lock_guard lock(mutex_);
  kept_.reset();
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
  const Key& key = job.key;
  const std::optional<platform::FileStamp> file = StampBeforeRead(key.hostPath);
  if (!file) return std::nullopt;
  Result result{*file, {}, {}};
  LoadOptions options;
  options.fitInto = key.fitInto;
  options.drawnSize = key.drawnSize;
  options.abandon = &job.abandon;
  options.yields = job.use == Use::Ahead;
  // Shown only to a load that joins: to it first the whole picture as decoded so far.
  options.progress = [&job](const QImage& partial, const QRect& changed) {
    const std::lock_guard lock(job.mutex);
    if (!job.watcher) {
      if (job.use == Use::Display && changed == partial.rect()) job.whole = partial.copy();
      return;
    }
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
  if (!Unchanged(key.hostPath, *file)) return std::nullopt;
  return result;
}

void DecodeAhead::work(const std::shared_ptr<Job>& job) {
  std::optional<Result> result = decode(*job);
  const std::lock_guard lock(job->mutex);
  if (!job->abandon) job->result = std::move(result);
  job->whole = QImage();
  job->done = true;
  job->ended.notify_all();
}

}  // namespace picture
