/*
 * Keeps account of bytes without allocating any: claim() and claimYielding() add to used_ under
 * the mutex, and the destructor of the Claim they return takes the bytes off again through
 * release(), which wakes a waiting claim(). Yielding claims are also listed with the flag that
 * asks them to stop, so a claim for display can count what they would give back.
 */
#include "budget.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace picture {

MemoryBudget::Claim::Claim(Claim&& other) noexcept
    : budget_(other.budget_), bytes_(other.bytes_), yielding_(other.yielding_) {
  // Leaves the moved-from claim without a budget, so its destructor gives nothing back and the
  // bytes are not subtracted twice.
  other.budget_ = nullptr;
}

MemoryBudget::Claim::~Claim() {
  if (budget_) budget_->release(*this);
}

std::optional<MemoryBudget::Claim> MemoryBudget::claim(std::size_t bytes, bool beyondTotal) {
  // With a total of 256 MiB and 1 GiB available, a claim of 300 MiB gets a limit of 512 MiB.
  // Unknown memory reads as 0, and max() then keeps the total.
  const std::size_t limit =
      beyondTotal && bytes > total_ ? std::max(total_, machineAvailable() / 2) : total_;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + kYieldWait;
  for (;;) {
    // A claim beyond the total can leave used_ above the limit of a later one; testing that first
    // keeps the unsigned subtraction from wrapping.
    if (used_ <= limit && bytes <= limit - used_) {
      used_ += bytes;
      return Claim(this, bytes, 0);
    }
    std::size_t yielding = 0;
    for (const Yielding& y : yielding_) yielding += y.bytes;
    const std::size_t kept = used_ - yielding;  // what no yield gives back
    // Waiting helps only if the yielding claims suffice: with a limit of 256, 200 used and 80 of
    // it yielding, 130 waits but 140 fails at once.
    if (kept > limit || bytes > limit - kept) return std::nullopt;
    for (const Yielding& y : yielding_) y.yield->store(true);
    if (released_.wait_until(lock, deadline) == std::cv_status::timeout) {
      used_ -= yielding;
      lost_ += int(yielding_.size());
      yielding_.clear();
    }
  }
}

std::optional<MemoryBudget::Claim> MemoryBudget::claimYielding(std::size_t bytes,
                                                               std::atomic<bool>& yield) {
  const std::lock_guard lock(mutex_);
  if (used_ > total_ || bytes > total_ - used_) return std::nullopt;
  used_ += bytes;
  yielding_.push_back({++numbered_, bytes, &yield});
  return Claim(this, bytes, numbered_);
}

std::size_t MemoryBudget::used() const {
  const std::lock_guard lock(mutex_);
  return used_;
}

int MemoryBudget::lost() const {
  const std::lock_guard lock(mutex_);
  return lost_;
}

void MemoryBudget::release(const Claim& claim) {
  {
    const std::lock_guard lock(mutex_);
    if (claim.yielding_) {
      const auto held = std::find_if(yielding_.begin(), yielding_.end(), [&](const Yielding& y) {
        return y.number == claim.yielding_;
      });
      if (held == yielding_.end()) return;  // given up: its room was counted free then
      yielding_.erase(held);
    }
    used_ -= claim.bytes_;
  }
  released_.notify_all();
}

MemoryBudget& MemoryBudget::decodes() {
  // Never destroyed: a decode left stuck at exit may still end its claim after the statics go.
  static MemoryBudget* budget = new MemoryBudget;
  return *budget;
}

std::size_t MemoryBudget::machineAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  for (std::string field; meminfo >> field;) {
    unsigned long long kib = 0;
    meminfo >> kib;
    if (field == "MemAvailable:") return std::size_t(kib) << 10;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

}  // namespace picture
