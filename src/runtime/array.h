#pragma once
// A dynamic array whose every access is checked against its bounds, with the run time's
// subscript-out-of-range error. It may be "never dimensioned": asking for its bounds then fails.
#include <cstdint>
#include <vector>

#include "runtime/error.h"

namespace vb {

template <typename T>
class Array {
 public:
  bool Dimensioned() const { return dimensioned_; }
  int32_t UBound() const {
    if (!dimensioned_) Raise(kSubscriptOutOfRange);
    return static_cast<int32_t>(items_.size()) - 1;
  }
  // Releases the old contents and creates indices 0 to upper, each a fresh value.
  void ReDim(int32_t upper) {
    if (upper < -1) Raise(kSubscriptOutOfRange);
    items_.assign(static_cast<size_t>(upper + 1), T{});
    dimensioned_ = true;
  }
  void ReDimPreserve(int32_t upper) {
    if (upper < -1) Raise(kSubscriptOutOfRange);
    items_.resize(static_cast<size_t>(upper + 1));
    dimensioned_ = true;
  }
  T& operator()(int64_t i) { return items_[Check(i)]; }
  const T& operator()(int64_t i) const { return items_[Check(i)]; }
  // Contiguous storage, for handing the records to an interface that takes a pointer.
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  size_t size() const { return items_.size(); }

 private:
  size_t Check(int64_t i) const {
    if (i < 0 || static_cast<uint64_t>(i) >= items_.size()) Raise(kSubscriptOutOfRange);
    return static_cast<size_t>(i);
  }
  std::vector<T> items_;
  bool dimensioned_ = false;
};

}  // namespace vb
