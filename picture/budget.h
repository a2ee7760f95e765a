// One budget of memory for the pictures being decoded: the one loaded for display and the
// one decoded ahead hold no more than it together, unless a real photo loaded for display
// needs more and the machine has it. A decode claims what it will allocate, counted from
// the header, before it allocates anything large.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace picture {

// A 50-megapixel progressive photo shown in the viewer needs about 150 MiB, nearly all of
// it its coefficients.
constexpr std::size_t kDecodeBudget = std::size_t(256) << 20;
// Work asked to yield stops within a batch of rows or a piece of the file, well inside this.
constexpr std::chrono::milliseconds kYieldWait(100);

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t total = kDecodeBudget) : total_(total) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Bytes of the budget, given back when the claim ends.
  class Claim {
   public:
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&&) = delete;
    ~Claim();

   private:
    friend class MemoryBudget;
    Claim(MemoryBudget* budget, std::size_t bytes, std::uint64_t yielding)
        : budget_(budget), bytes_(bytes), yielding_(yielding) {}
    MemoryBudget* budget_;
    std::size_t bytes_;
    std::uint64_t yielding_;  // its number among the yielding claims; 0 for display
  };

  // For a picture loaded for display. When what is free is not enough, the claims that
  // yield are asked to (their work stops at its next check and ends them) and this waits
  // for them, up to kYieldWait: one whose work is stuck (in a read of a share that stopped
  // answering, say) is then given up, its room counted free and the claim lost. Nothing
  // when the bytes pass what the other claims leave. With beyondTotal (a real photo, not a
  // small file claiming a large picture), a claim of more than the total may take up to
  // half of the memory the machine has available now.
  std::optional<Claim> claim(std::size_t bytes, bool beyondTotal = false);
  // For work that can be dropped: only from what is free now within the total. While the
  // claim is held, yield is set when a claim for display needs the room.
  std::optional<Claim> claimYielding(std::size_t bytes, std::atomic<bool>& yield);

  std::size_t total() const { return total_; }
  std::size_t used() const;
  // The yielding claims given up so far.
  int lost() const;

  // The budget of this process's decodes.
  static MemoryBudget& decodes();

  // The memory the machine has available now (MemAvailable), in bytes; 0 when unknown.
  static std::size_t machineAvailable();

 private:
  struct Yielding {
    std::uint64_t number;
    std::size_t bytes;
    std::atomic<bool>* yield;
  };
  void release(const Claim& claim);

  const std::size_t total_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::size_t used_ = 0;
  std::vector<Yielding> yielding_;  // held now, and counted in used_
  std::uint64_t numbered_ = 0;
  int lost_ = 0;
};

}  // namespace picture
