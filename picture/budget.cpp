#include "budget.h"

#include <algorithm>
#include <cstdint>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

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

namespace {

std::uint64_t roundUp(std::uint64_t n, std::uint64_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

}  // namespace

std::size_t libjpegBytes(const jpeg_decompress_struct& cinfo) {
  std::uint64_t bytes = 1 << 20;  // tables, the entropy decoder's state, small objects
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    if (cinfo.buffered_image) {
      // The whole picture's coefficients, in rows of whole MCUs.
      bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
               roundUp(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
    }
#if JPEG_LIB_VERSION >= 70
    const std::uint64_t scaledWidth = comp.DCT_h_scaled_size, scaledHeight = comp.DCT_v_scaled_size;
#else
    const std::uint64_t scaledWidth = comp.DCT_scaled_size, scaledHeight = comp.DCT_scaled_size;
#endif
    // Its sample rows: the main buffer's row groups with their context, and the upsampler's.
    bytes +=
        4 * std::uint64_t(comp.width_in_blocks) * scaledWidth * comp.v_samp_factor * scaledHeight;
  }
  // The upsampled rows of the whole width, before the colour conversion.
  bytes += 2 * std::uint64_t(cinfo.output_width) * cinfo.num_components * cinfo.max_v_samp_factor;
  return std::size_t(std::min<std::uint64_t>(bytes, SIZE_MAX));
}

}  // namespace picture
