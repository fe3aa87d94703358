/*
 * Draws the progress line and redraws it only when needed. The constructor decides once whether
 * anything is shown, and Step and Finish follow that decision.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace render {

Progress::Progress(std::string what, int64_t total, bool recordsOnStdout)
    : what_(std::move(what)),
      total_(total),
      shown_(total >= kLongRun && isatty(STDERR_FILENO) &&
             !(recordsOnStdout && isatty(STDOUT_FILENO))) {}

Progress::~Progress() {
  Finish();
}

// Safe to repeat: the newline is written only if a line was drawn, and later Step calls draw
// nothing.
void Progress::Finish() {
  if (drawn_) std::fputs("\n", stderr);
  drawn_ = false;
  shown_ = false;
}

void Progress::Step(int64_t done) {
  if (!shown_) return;
  // shown_ implies total_ >= kLongRun, so this never divides by zero.
  const int64_t percent = done * 100 / total_;
  if (percent == percent_) return;
  percent_ = percent;
  std::fprintf(stderr, "\rvelmora-render %s: %lld/%lld (%lld%%)", what_.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_),
               static_cast<long long>(percent));
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace render
