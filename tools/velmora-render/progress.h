#pragma once
// A progress line on stderr for the long runs, kept to one line with carriage returns. Shown
// only when stderr is a terminal (never in a log or a pipe) and the run has at least kLongRun
// steps; a command whose records stream to stdout shows none when stdout is that terminal too,
// where the records themselves show how far it is.
#include <cstdint>
#include <string>

namespace render {

class Progress {
 public:
  static constexpr int64_t kLongRun = 100;
  Progress(std::string what, int64_t total, bool recordsOnStdout = false);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // done of total steps are complete; redraws the line when the whole percentage changes.
  void Step(int64_t done);
  // Ends the line, so that what is printed next starts on its own (also done on destruction).
  void Finish();

 private:
  std::string what_;
  int64_t total_;
  bool shown_;
  int64_t percent_ = -1;
  bool drawn_ = false;
};

}  // namespace render
