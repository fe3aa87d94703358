/*
 * Turns error numbers into messages and thrown exceptions. Raise throws an Error that carries both
 * number and message, and Report joins the two into one line for display.
 */
#include "runtime/error.h"

namespace vb {

std::string DefaultMessage(int32_t number) {
  switch (number) {
    case kInvalidCall:
      return "Invalid procedure call or argument";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kSubscriptOutOfRange:
      return "Subscript out of range";
    case kDivisionByZero:
      return "Division by zero";
    case kTypeMismatch:
      return "Type mismatch";
    case kFileNotFound:
      return "File not found";
    case kObjectNotSet:
      return "Object variable or With block variable not set";
    case kAutomationError:
      return "Automation error";
    case kDllEntryPointNotFound:
      return "Can't find DLL entry point";
    // A number without a text of its own still gets one: Raise(7000) throws with this message and
    // keeps 7000 as its number.
    default:
      return "Application-defined or object-defined error";
  }
}

std::string Error::Report() const {
  return "Run-time error '" + std::to_string(number_) + "': " + what();
}

void Raise(int32_t number) {
  throw Error(number, DefaultMessage(number));
}
void Raise(int32_t number, const std::string& message) {
  throw Error(number, message);
}

}  // namespace vb
