#include "naturalorder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace platform {

namespace {

class Collator {
 public:
  // Without a collator (ICU's data missing) every key is empty: names sort by bytes.
  Collator() {
    UErrorCode status = U_ZERO_ERROR;
    handle_ = ucol_open("ru", &status);
    if (U_SUCCESS(status)) ucol_setAttribute(handle_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status) && handle_) {
      ucol_close(handle_);
      handle_ = nullptr;
    }
  }
  ~Collator() {
    if (handle_) ucol_close(handle_);
  }
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;

  // Opened once; its const use is safe from any thread.
  static const UCollator* get() {
    static const Collator instance;
    return instance.handle_;
  }

 private:
  UCollator* handle_ = nullptr;
};

// Makes collation keys, which compare as byte strings; its buffer serves every name.
class KeyMaker {
 public:
  // Appends name's key to keys (nothing without a collator).
  void append(std::string_view name, std::string& keys) {
    const UCollator* collator = Collator::get();
    if (!collator) return;
    // Never more UTF-16 units than bytes, so one conversion always fits.
    text_.resize(std::max<std::size_t>(name.size(), 1));
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8WithSub(text_.data(), std::int32_t(text_.size()), &length, name.data(),
                         std::int32_t(name.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return;
    const std::size_t start = keys.size();
    std::int32_t room = std::int32_t(std::max<std::size_t>(4 * name.size(), 32));
    for (;;) {
      keys.resize(start + std::size_t(room));
      const std::int32_t needed = ucol_getSortKey(
          collator, text_.data(), length, reinterpret_cast<std::uint8_t*>(&keys[start]), room);
      if (needed <= room) {
        // Without the terminating zero, which the other bytes never are.
        keys.resize(start + std::size_t(std::max(needed - 1, 0)));
        return;
      }
      room = needed;
    }
  }

 private:
  std::vector<UChar> text_;
};

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
  KeyMaker key;
  std::string keyA, keyB;
  key.append(a, keyA);
  key.append(b, keyB);
  return keyA != keyB ? keyA < keyB : a < b;
}

std::vector<std::size_t> naturalOrder(std::span<const std::string> names) {
  // Every key in one buffer, end to end, so making them allocates next to nothing.
  KeyMaker key;
  std::string keys;
  std::vector<std::size_t> ends;
  ends.reserve(names.size());
  for (const std::string& name : names) {
    key.append(name, keys);
    ends.push_back(keys.size());
  }
  const auto keyOf = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int byKey = keyOf(a).compare(keyOf(b));
    return byKey != 0 ? byKey < 0 : names[a] < names[b];
  });
  return order;
}

void sortNaturally(std::span<std::string> names) {
  const std::vector<std::size_t> order = naturalOrder(names);
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const std::size_t i : order) sorted.push_back(std::move(names[i]));
  std::move(sorted.begin(), sorted.end(), names.begin());
}

}  // namespace platform
