#pragma once
// Routines written in resume-next style run each statement through Try: a statement that fails
// with a run-time error is skipped and the next one runs. Ending the program is not an error and
// passes through. Routines that pass failures up simply let the Error propagate.
#include <utility>

#include "runtime/error.h"

namespace vb {

template <typename F>
bool Try(F&& statement) {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace vb
