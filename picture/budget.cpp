#include "budget.h"

#include <algorithm>

namespace picture {

MemoryBudget::Claim::Claim(Claim&& other) noexcept
    : budget_(other.budget_), bytes_(other.bytes_), yield_(other.yield_) {
  other.budget_ = nullptr;
}

MemoryBudget::Claim::~Claim() {
  if (budget_) budget_->release(*this);
}

std::optional<MemoryBudget::Claim> MemoryBudget::claim(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (bytes <= total_ - used_) {
      used_ += bytes;
      return Claim(this, bytes, nullptr);
    }
    if (bytes > total_ - (used_ - yielding_)) return std::nullopt;
    for (std::atomic<bool>* flag : yieldFlags_) flag->store(true);
    released_.wait(lock);
  }
}

std::optional<MemoryBudget::Claim> MemoryBudget::claimYielding(std::size_t bytes,
                                                               std::atomic<bool>& yield) {
  const std::lock_guard lock(mutex_);
  if (bytes > total_ - used_) return std::nullopt;
  used_ += bytes;
  yielding_ += bytes;
  yieldFlags_.push_back(&yield);
  return Claim(this, bytes, &yield);
}

std::size_t MemoryBudget::used() const {
  const std::lock_guard lock(mutex_);
  return used_;
}

void MemoryBudget::release(const Claim& claim) {
  {
    const std::lock_guard lock(mutex_);
    used_ -= claim.bytes_;
    if (claim.yield_) {
      yielding_ -= claim.bytes_;
      yieldFlags_.erase(std::find(yieldFlags_.begin(), yieldFlags_.end(), claim.yield_));
    }
  }
  released_.notify_all();
}

MemoryBudget& MemoryBudget::decodes() {
  static MemoryBudget budget;
  return budget;
}

}  // namespace picture
