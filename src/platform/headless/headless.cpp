/*
 * Plays the window system from plain data: system calls are answered from scripted fields and two
 * window tables, and written to the log with their arguments. Our windows enter and leave the
 * shared windows_ list in their own constructor and destructor, so the backend must outlive them.
 * Input goes from Queue or PostMessageA into input_, and DoEvents hands it through Deliver to a
 * window's event handlers. Nothing here waits in real time: Sleep and WaitForMessage just add to
 * clockMs.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/error.h"

namespace headless {
namespace {

// A null pointer logs as a bare null, which keeps it distinct from an empty string, logged as a
// pair of quotes.
std::string Quote(const char* s) {
  return s ? "\"" + std::string(s) + "\"" : "null";
}
std::string Num(int64_t v) {
  return std::to_string(v);
}

}  // namespace

Headless::Headless() = default;
Headless::~Headless() = default;

Hwnd Headless::AddForeignWindow(const std::string& title, plat::Rect rect) {
  // CreateNativeWindow draws from the same counter, so a handle does not turn up in both tables
  // and 0 stays free to mean no window.
  const Hwnd h = nextHwnd_++;
  foreign_[h] = ForeignWindow{title, rect};
  return h;
}

void Headless::DestroyForeignWindow(Hwnd w) {
  foreign_.erase(w);
  for (HeadlessWindow* win : windows_) {
    // The child's OnDestroyed runs once DoEvents reaches this event, so no handler can change
    // windows_ while this loop walks it.
    if (win->parent_ == w) Queue({InputEvent::Kind::kDestroyParent, win->handle_});
  }
}

HeadlessWindow* Headless::Find(Hwnd w) const {
  for (HeadlessWindow* win : windows_) {
    if (win->handle_ == w) return win;
  }
  return nullptr;
}

plat::Image Headless::Capture() const {
  plat::Image screenImg(screen.widthPx, screen.heightPx, 0);
  // The list runs bottom to top, so where windows overlap the later one overwrites the earlier.
  for (const HeadlessWindow* win : windows_) {
    if (!win->Visible()) continue;
    const plat::Point o = win->ClientOrigin();
    for (int32_t y = 0; y < win->client_.height; ++y) {
      const int32_t sy = o.y + y;
      // Rows and columns off the virtual screen are skipped: with a client origin at x = -10,
      // columns 0 to 9 are dropped and column 10 lands at screen column 0.
      if (sy < 0 || sy >= screenImg.height) continue;
      for (int32_t x = 0; x < win->client_.width; ++x) {
        const int32_t sx = o.x + x;
        if (sx < 0 || sx >= screenImg.width) continue;
        screenImg.Row(sy)[sx] = win->client_.At(x, y);
      }
    }
  }
  return screenImg;
}

Hwnd Headless::FindWindowA(const char* cls, const char* title) {
  Hwnd found = 0;
  // Foreign titles win over our captions, and among equal foreign titles the lowest handle wins,
  // as the map is ordered by handle. The class name is only logged; a null title finds nothing.
  if (title) {
    for (const auto& [h, f] : foreign_) {
      if (f.title == title) {
        found = h;
        break;
      }
    }
    if (!found) {
      for (HeadlessWindow* win : windows_) {
        if (win->design_.caption == title && win->parent_ == 0) {
          found = win->handle_;
          break;
        }
      }
    }
  }
  Log("FindWindowA(" + Quote(cls) + ", " + Quote(title) + ") = " + Num(found));
  return found;
}

int32_t Headless::ShowCursor(int32_t show) {
  // Returns the new count, as Win32 does: from 0, one hide gives -1 and the next show brings it
  // back to 0.
  cursorCount += show ? 1 : -1;
  Log("ShowCursor(" + Num(show) + ") = " + Num(cursorCount));
  return cursorCount;
}

int32_t Headless::SystemParametersInfoA(uint32_t action, int32_t param, void* pv, uint32_t ini) {
  Log("SystemParametersInfoA(" + Num(action) + ", " + Num(param) + ", " + (pv ? "ptr" : "null") +
      ", " + Num(ini) + ")");
  return 1;
}

int32_t Headless::SetWindowPos(Hwnd w, Hwnd after, int32_t x, int32_t y, int32_t cx, int32_t cy,
                               uint32_t flags) {
  Log("SetWindowPos(" + Num(w) + ", " + Num(after) + ", " + Num(x) + ", " + Num(y) + ", " +
      Num(cx) + ", " + Num(cy) + ", " + Num(flags) + ")");
  HeadlessWindow* win = Find(w);
  // For a window of ours the one effect is the topmost mark; position, size and the other flags
  // are only logged.
  if (!win) return 0;
  if (after == plat::HWND_TOPMOST) win->topmost_ = true;
  return 1;
}

int32_t Headless::GetWindowRect(Hwnd w, plat::Rect* r) {
  // On an unknown handle the result is 0 and *r keeps what the caller had in it.
  int32_t ok = 0;
  if (auto it = foreign_.find(w); it != foreign_.end()) {
    *r = it->second.rect;
    ok = 1;
  } else if (HeadlessWindow* win = Find(w)) {
    *r = win->ScreenRect();
    ok = 1;
  }
  Log("GetWindowRect(" + Num(w) + ") = " + Num(ok));
  return ok;
}

int32_t Headless::GetWindowLongA(Hwnd w, int32_t index) {
  const int32_t v = Backend::GetWindowLongA(w, index);
  Log("GetWindowLongA(" + Num(w) + ", " + Num(index) + ") = " + Num(v));
  return v;
}

int32_t Headless::SetWindowLongA(Hwnd w, int32_t index, int32_t value) {
  Log("SetWindowLongA(" + Num(w) + ", " + Num(index) + ", " + Num(value) + ")");
  return Backend::SetWindowLongA(w, index, value);
}

Hwnd Headless::SetParent(Hwnd child, Hwnd parent) {
  Log("SetParent(" + Num(child) + ", " + Num(parent) + ")");
  HeadlessWindow* win = Find(child);
  // A result of 0 means either that the child is not ours or that it had no parent.
  if (!win) return 0;
  const Hwnd old = win->parent_;
  // A parent that names no window leaves the window where it was, as Windows refuses the call.
  if (parent == 0 || foreign_.count(parent) || Find(parent)) win->parent_ = parent;
  return old;
}

int32_t Headless::PostMessageA(Hwnd w, uint32_t msg, int32_t wp, int32_t lp) {
  Log("PostMessageA(" + Num(w) + ", " + Num(msg) + ", " + Num(wp) + ", " + Num(lp) + ")");
  if (!Find(w)) return 0;
  // Queued rather than called, so OnCloseRequest runs from DoEvents and not inside the poster's
  // own call. Other messages to our windows succeed without effect.
  if (msg == plat::WM_CLOSE) Queue({InputEvent::Kind::kClose, w});
  return 1;
}

int32_t Headless::SetForegroundWindow(Hwnd w) {
  Log("SetForegroundWindow(" + Num(w) + ")");
  return w != 0 && (foreign_.count(w) || Find(w)) ? 1 : 0;
}

int32_t Headless::GetVersionExA(plat::OsVersionInfoA* info) {
  // Read before the record is filled, so the log shows the size the caller passed.
  const uint32_t size = info->dwOSVersionInfoSize;
  int32_t ok = 0;
  if (versionCallFails) {
    ok = 0;
  } else if (platformId == plat::VER_PLATFORM_WIN32_NT) {
    ok = Backend::GetVersionExA(info);
  } else if (size == sizeof(plat::OsVersionInfoA)) {  // scripted: Windows 98
    // Reached only with the full 148-byte record; another size leaves the record untouched and
    // returns 0.
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 10;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = platformId;
    ok = 1;
  }
  Log("GetVersionExA(" + Num(size) + ") = " + Num(ok));
  return ok;
}

void Headless::Sleep(uint32_t ms) {
  // The clock moves before the hook runs, so onSleep sees the time at which the sleep ended.
  clockMs += ms;
  if (logging) Log("Sleep(" + Num(ms) + ")");
  if (onSleep) onSleep();
}

plat::NativeWindow* Headless::OurWindow(Hwnd w) {
  return Find(w);
}

int32_t Headless::PwdChangePasswordA(const char* provider, Hwnd parent, int32_t a, int32_t b) {
  Log("PwdChangePasswordA(" + Quote(provider) + ", " + Num(parent) + ", " + Num(a) + ", " + Num(b) +
      ")");
  // The call is already in the log at this point, so a failed load leaves its trace too.
  if (!passwordServicesLoad) vb::Raise(vb::kFileNotFound, "File not found: mpr.dll");
  return 0;
}

int32_t Headless::VerifyScreenSavePwd(Hwnd parent) {
  if (!passwordServicesLoad) {
    Log("VerifyScreenSavePwd(" + Num(parent) + ") failed to load");
    vb::Raise(vb::kFileNotFound, "File not found: password.cpl");
  }
  int32_t r = 0;
  // Results are used up front to back: with 0 and 1 scripted, the calls return 0, then 1, then 0
  // from there on.
  if (!verifyResults.empty()) {
    r = verifyResults.front();
    verifyResults.pop_front();
  }
  Log("VerifyScreenSavePwd(" + Num(parent) + ") = " + Num(r));
  return r;
}

intptr_t Headless::ShellExecuteA(Hwnd w, const char* op, const char* file, const char* params,
                                 const char* dir, int32_t show) {
  Log("ShellExecuteA(" + Num(w) + ", " + Quote(op) + ", " + Quote(file) + ", " + Quote(params) +
      ", " + Quote(dir) + ", " + Num(show) + ")");
  return shellResult;
}

std::string Headless::ArgumentText() {
  return argumentText;
}

std::unique_ptr<plat::NativeWindow> Headless::CreateNativeWindow(const plat::WindowSpec& design,
                                                                 plat::WindowEvents* events) {
  // The caller gets the owning pointer; windows_ holds just a raw one, which the window's
  // constructor adds.
  return std::make_unique<HeadlessWindow>(*this, nextHwnd_++, design, events);
}

void Headless::Deliver(const InputEvent& e) {
  HeadlessWindow* win = nullptr;
  if (e.target) {
    win = Find(e.target);
  } else {
    // Without a target the search starts at the end of the list, the top of the stack.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      if ((*it)->Visible()) {
        win = *it;
        break;
      }
    }
  }
  // The target may have been destroyed after the event was queued; such an event is dropped.
  if (!win || !win->events_) return;
  plat::WindowEvents* ev = win->events_;
  switch (e.kind) {
    case InputEvent::Kind::kKeyDown:
      ev->OnKeyDown(e.code, 0);
      break;
    case InputEvent::Kind::kKeyUp:
      ev->OnKeyUp(e.code, 0);
      break;
    case InputEvent::Kind::kMouseDown:
      // A code of 0 counts as button 1, the left one, so a script may leave it out.
      ev->OnMouseDown(e.code ? e.code : 1, 0, e.x, e.y);
      break;
    case InputEvent::Kind::kMouseUp:
      ev->OnMouseUp(e.code ? e.code : 1, 0, e.x, e.y);
      break;
    case InputEvent::Kind::kMouseMove:
      ev->OnMouseMove(0, 0, e.x, e.y);
      break;
    case InputEvent::Kind::kClose:
      ev->OnCloseRequest();
      break;
    case InputEvent::Kind::kDestroyParent:
      ev->OnDestroyed();
      break;
  }
}

void Headless::DoEvents() {
  // The hook runs before the queue is measured, so input it queues is delivered in this same pump.
  if (onPump) onPump(pumps);
  ++pumps;
  // Only what waits now runs; what the handlers queue waits for the next pump.
  size_t n = input_.size();
  // The second test matters when a handler calls DoEvents itself: the inner pump may already have
  // drained events counted in n.
  while (n-- > 0 && !input_.empty()) {
    // Copied and popped before delivery, since a handler may queue more or pump again.
    const InputEvent e = input_.front();
    input_.pop_front();
    Deliver(e);
  }
}

// True tells the caller to pump again. With an empty queue the whole timeout passes at once on the
// virtual clock, and the limit of 1000 pumps keeps a hook that never queues anything from holding
// the run for ever.
bool Headless::WaitForMessage(int32_t timeoutMs) {
  if (!input_.empty()) return true;
  if (timeoutMs > 0) clockMs += static_cast<uint64_t>(timeoutMs);
  // A test's pump hook may still queue input: keep pumping for a while.
  return onPump && pumps < 1000;
}

void Headless::EndProgram(int status) {
  Log("EndProgram");
  throw plat::ProgramEnded{status};
}

void Headless::ReportUnhandledError(const vb::Error& e) {
  Log("UnhandledError " + std::to_string(e.Number()));
  std::fprintf(stderr, "velmora: %s\n", e.Report().c_str());
}

HeadlessWindow::HeadlessWindow(Headless& owner, Hwnd handle, plat::WindowSpec design,
                               plat::WindowEvents* ev)
    : owner_(owner), handle_(handle), design_(std::move(design)), events_(ev) {
  owner_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
  // The list does not own its windows, so a pointer left behind would dangle in Find, Capture and
  // Deliver.
  std::erase(owner_.windows_, this);
}

void HeadlessWindow::SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  x_ = x;
  y_ = y;
  // A pure move keeps the pixels. A new size starts a fresh picture in the back colour, negative
  // sizes counting as 0, and ClientReplaced runs once client_ holds it.
  if (w != client_.width || h != client_.height) {
    plat::Image next(std::max(w, 0), std::max(h, 0), design_.backColor);
    client_ = std::move(next);
    ClientReplaced();
  }
}

plat::Rect HeadlessWindow::ScreenRect() const {
  int32_t ox = 0, oy = 0;
  // Under a foreign parent x_ and y_ count from its top-left: a parent at (100, 50) and a
  // borderless 200 x 100 window at (10, 20) give {110, 70, 310, 170}.
  if (parent_) {
    if (auto it = owner_.foreign_.find(parent_); it != owner_.foreign_.end()) {
      ox = it->second.rect.left;
      oy = it->second.rect.top;
    }
  }
  return plat::OuterRect(ox + x_, oy + y_, client_.width, client_.height, design_.borderStyle != 0);
}

plat::Point HeadlessWindow::ClientOrigin() const {
  return plat::ClientOrigin(ScreenRect(), design_.borderStyle != 0);
}

void HeadlessWindow::SetVisible(bool v) {
  NativeWindow::SetVisible(v);
  if (v) {  // shown windows come to the top of their band
    auto& ws = owner_.windows_;
    // Moving it to the end makes Capture draw it last and Deliver try it first.
    std::erase(ws, this);
    ws.push_back(this);
  }
}

void HeadlessWindow::Present(const std::vector<plat::Rect>&, bool) {
  // Hidden windows count as well, but only a visible one is reported as shown, with its whole
  // client area whatever rectangles changed.
  ++owner_.presents;
  if (Visible()) ReportShown(std::to_string(handle_), {0, 0, client_.width, client_.height});
}

}  // namespace headless
