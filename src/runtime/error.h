#pragma once
// Errors carry a number and a message, the way the system's run time reports them.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vb {

enum ErrorNumber : int32_t {
  kInvalidCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kFileNotFound = 53,  // a library or service the call needs is not there
  kObjectNotSet = 91,
  kAutomationError = 440,
  kDllEntryPointNotFound = 453,  // the library is there, the function it should export is not
};

class Error : public std::runtime_error {
 public:
  Error(int32_t number, const std::string& message)
      : std::runtime_error(message), number_(number) {}
  int32_t Number() const { return number_; }
  // "Run-time error '6': Overflow", the line an unhandled failure is reported with.
  std::string Report() const;

 private:
  int32_t number_;
};

[[noreturn]] void Raise(int32_t number);
[[noreturn]] void Raise(int32_t number, const std::string& message);
std::string DefaultMessage(int32_t number);

}  // namespace vb
