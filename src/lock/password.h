#pragma once
// The password as it is typed: in memory of its own that is locked (never swapped out), left out
// of core dumps, cleared after each attempt and on destruction. It holds at most kCapacity
// bytes; what would go beyond is ignored whole (never a partial character).
#include <cstddef>

namespace lock {

class Password {
 public:
  static constexpr size_t kCapacity = 1024;
  Password();
  ~Password();
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;

  // Appends the UTF-8 text; false (nothing added) when it would not fit.
  bool Append(const char* utf8, size_t bytes);
  // Removes the last character (all the bytes of a UTF-8 sequence).
  void Backspace();
  // Every byte to zero.
  void Clear();
  const char* Data() const { return data_; }  // NUL-terminated
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // Whether the memory is locked (mlock may be refused by a small RLIMIT_MEMLOCK).
  bool Locked() const { return locked_; }
  // The whole memory the password can occupy, for tests that look at it after Clear.
  const char* Storage() const { return data_; }
  static constexpr size_t StorageSize() { return kCapacity + 1; }

 private:
  char* data_ = nullptr;
  size_t mapped_ = 0;
  size_t size_ = 0;
  bool locked_ = false;
};

// Clears memory in a way the compiler may not leave out.
void Wipe(void* p, size_t n);

}  // namespace lock
