/*
 * Appends a line of text to one file for what the display shows, and holds the optional frame
 * number to stop at. StartFrameReport fills the shared state from the environment, the Report
 * functions compare their arguments with what that state remembers, and WriteLine puts out what
 * differs. The light and pacing lines skip the comparison and go out on each call. Until a file is
 * open, the reporting calls write and remember nothing.
 */
#include "platform/api/frame_report.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "runtime/intparse.h"

namespace plat {
namespace {

// A null file means reporting is off, while hold works without one. The size starts at -1 so that
// even a first picture of 0 x 0 counts as a change.
struct Report {
  std::FILE* file = nullptr;
  std::optional<int32_t> hold;
  std::map<std::string, int32_t> shown;  // the last frame each window was reported with
  std::map<std::pair<std::string, std::string>, std::string> over;  // (window, kind): the last
  std::map<std::string, std::string> texts;  // the last text of each ReportText
  int32_t width = -1, height = -1;           // the picture's
  uint32_t generation = 0;
};

Report& State() {
  static Report r;
  return r;
}

std::FILE* OpenAppending(const char* path) {
#ifdef _WIN32
  // Binary mode keeps "\n" as it is, where text mode would write CR LF.
  return std::fopen(path, "ab");
#else
  // Only the user may read it, as any file the program makes; never a terminal of ours.
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "a");
  // A failed fdopen leaves the descriptor with us; after success fclose closes it too.
  if (!f) close(fd);
  return f;
#endif
}

long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<long>(getpid());
#endif
}

void WriteLine(const char* line) {
  // ReportLight and ReportPacing rely on this check, having none of their own.
  std::FILE* f = State().file;
  if (!f) return;
  std::fputs(line, f);
  std::fflush(f);  // a reader waits for this line
}

}  // namespace

std::string StartFrameReport() {
  Report& r = State();
  if (const char* hold = std::getenv("VELMORA_HOLD_FRAME")) {
    // The upper bound makes the narrowing cast below lossless. A bad value returns before the
    // report is opened.
    const std::optional<int64_t> n = vb::ParseInteger(hold, 1, INT32_MAX);
    if (!n) {
      return std::string("VELMORA_HOLD_FRAME wants a frame number (1 or more), not '") +
             std::string(hold).substr(0, 40) + "'";
    }
    r.hold = static_cast<int32_t>(*n);
  }
  const char* named = std::getenv("VELMORA_FRAME_REPORT");
  // An empty path counts as unset, and a report already open is kept on a second call.
  if (named && *named && !r.file) {
    // "%p" is the process's id: several programs started with one environment (a host's
    // instances, one a monitor) each keep a report of their own.
    std::string path = named;
    for (size_t at; (at = path.find("%p")) != std::string::npos;)
      path.replace(at, 2, std::to_string(ProcessId()));
    r.file = OpenAppending(path.c_str());
    if (!r.file) {
      return "cannot write the frame report " + path + ": " + std::strerror(errno);
    }
  }
  return "";
}

bool FrameReportOn() {
  return State().file != nullptr;
}

std::optional<int32_t> HoldFrame() {
  return State().hold;
}

void ReportPicture(int32_t w, int32_t h) {
  Report& r = State();
  if (!r.file || (w == r.width && h == r.height)) return;
  r.width = w, r.height = h;
  // Frames labelled under the old count are now dropped by ReportFrameShown, and clearing shown
  // lets a window report the same frame number again at the new size. Overlay and text memories
  // stay.
  ++r.generation;
  r.shown.clear();
  WriteLine(("picture " + std::to_string(w) + " " + std::to_string(h) + "\n").c_str());
}

uint32_t PictureGeneration() {
  return State().generation;
}

void ReportFrameShown(const std::string& id, int32_t frame, const Rect& part, uint32_t generation) {
  Report& r = State();
  if (!r.file || frame < 1 || generation != r.generation) return;
  // emplace leaves an existing entry alone, so frames 7, 7, 8 for one window write two lines.
  auto [it, added] = r.shown.emplace(id, frame);
  if (!added && it->second == frame) return;
  it->second = frame;
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %d %d %d %d\n", part.left, part.top,
                part.right - part.left, part.bottom - part.top);
  WriteLine(("frame " + std::to_string(frame) + " " + id + numbers).c_str());
}

void ReportBlankShown(const std::string& id) {
  Report& r = State();
  if (!r.file) return;
  // Zero can stand for black because ReportFrameShown rejects frames below 1.
  auto [it, added] = r.shown.emplace(id, 0);
  if (!added && it->second == 0) return;
  it->second = 0;  // no frame: the next one is written
  WriteLine(("blank " + id + "\n").c_str());
}

void ReportLight(float r, float g, float b) {
  char line[96];
  // Nine significant digits are enough to read the same float back.
  std::snprintf(line, sizeof line, "light %.9g %.9g %.9g\n", r, g, b);
  WriteLine(line);
}

void ReportPacing(double refreshHz, double framesPerSecond) {
  char line[96];
  std::snprintf(line, sizeof line, "pace %.3f %.3f\n", refreshHz, framesPerSecond);
  WriteLine(line);
}

void ReportOverlayShown(const std::string& id, const std::string& lines) {
  Report& r = State();
  if (!r.file) return;
  // With id A, "indicators caps=1" becomes "indicators A caps=1". The last line needs no newline,
  // and a line that is empty or starts with a space is skipped. A kind absent from this call keeps
  // its remembered text.
  for (size_t from = 0; from < lines.size();) {
    size_t end = lines.find('\n', from);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(from, end - from);
    from = end + 1;
    const size_t space = line.find(' ');
    const std::string kind = line.substr(0, space);
    const std::string what = space == std::string::npos ? "" : line.substr(space + 1);
    if (kind.empty()) continue;
    auto [it, added] = r.over.emplace(std::make_pair(id, kind), what);
    if (!added && it->second == what) continue;
    it->second = what;
    WriteLine((kind + " " + id + " " + what + "\n").c_str());
  }
}

void ReportText(const std::string& what, const std::string& text) {
  Report& r = State();
  if (!r.file) return;
  // The comparison uses the raw text, before line breaks turn into spaces. A first empty text is
  // still written, as the bare name.
  auto [it, added] = r.texts.emplace(what, text);
  if (!added && it->second == text) return;
  it->second = text;
  std::string line = what;
  if (!text.empty()) line += " " + text;
  // One line whatever the text holds.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  WriteLine((line + "\n").c_str());
}

void StopFrameReport() {
  Report& r = State();
  if (r.file) std::fclose(r.file);
  // This also drops the held frame and returns the generation to 0, so StartFrameReport can open a
  // file again.
  r = Report{};
}

}  // namespace plat
