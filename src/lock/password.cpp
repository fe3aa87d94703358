#include "lock/password.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace lock {

void Wipe(void* p, size_t n) {
  if (n) explicit_bzero(p, n);
}

Password::Password() {
  const long page = sysconf(_SC_PAGESIZE);
  mapped_ = page > 0 ? static_cast<size_t>(page) : 4096;
  while (mapped_ < StorageSize()) mapped_ *= 2;
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  locked_ = mlock(data_, mapped_) == 0;
  // Not in a core dump, and not in a child's copy of the memory.
  madvise(data_, mapped_, MADV_DONTDUMP);
  madvise(data_, mapped_, MADV_DONTFORK);
}

Password::~Password() {
  Wipe(data_, mapped_);
  if (locked_) munlock(data_, mapped_);
  munmap(data_, mapped_);
}

bool Password::Append(const char* utf8, size_t bytes) {
  if (bytes == 0) return true;
  if (bytes > kCapacity - size_) return false;
  std::memcpy(data_ + size_, utf8, bytes);
  size_ += bytes;
  data_[size_] = '\0';
  return true;
}

void Password::Backspace() {
  if (size_ == 0) return;
  // Back over continuation bytes (10xxxxxx) to the sequence's first byte.
  do --size_;
  while (size_ > 0 && (static_cast<unsigned char>(data_[size_]) & 0xC0) == 0x80);
  Wipe(data_ + size_, kCapacity + 1 - size_);
}

void Password::Clear() {
  Wipe(data_, StorageSize());
  size_ = 0;
}

}  // namespace lock
