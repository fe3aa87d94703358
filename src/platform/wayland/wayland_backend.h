#pragma once
// The full-screen saver as a Wayland client of its own (libwayland-client, xdg-shell, wl_shm),
// and the same window in the two other roles a Wayland session has for it: the picture of our
// own locker (ext-session-lock-v1 lock surfaces, `velmora --lock`) and a locker's background
// (layer-shell surfaces on a connection a locker hands over in WAYLAND_SOCKET).
//
// What this backend implements, beside the others (its parts: wayland_backend.cpp the
// connection, the services, pacing and the program's end; outputs.cpp the outputs and their
// layout; input.cpp the seat; keyboard.cpp the keymap for the locker; window.cpp the saver's
// window; roles.cpp what its surfaces are to the compositor and the session lock; placement.cpp
// where the compositor shows each surface; overlay.cpp what is drawn over the picture;
// buffers.cpp shared memory):
// - windows: one, the saver's. Its client image is the layout of every output (their logical
//   rectangles side by side, as the compositor places them, less the rows and columns none
//   covers: layout.h); each output gets a fullscreen xdg_toplevel whose subsurface's buffer is
//   that output's part of the image (or, where the compositor configures it to another size,
//   the part of that size where it shows it). Outputs added while it runs are covered, those
//   removed dropped.
// - presenting: the image lives in wl_shm buffers (one memfd each) shown in turn: the DirectDraw
//   layer draws straight into the buffer the compositor has released and names only what
//   changed (wl_surface.damage_buffer); frame callbacks pace the loop, and an output whose
//   callbacks stop (turned off, hidden) is left out until they come again. A locker whose
//   image cannot be had shows black and its prompt on each output instead.
// - input: any key, a button, the pointer's motion in window pixels; the pointer is hidden over
//   the saver while the cursor count is below 0 (wl_pointer.set_cursor with no surface)
// - one instance per session: the lock in $XDG_RUNTIME_DIR that the X11 programs take too
// - no idle inhibitor: the idle daemon that started the saver sees the session idle again
// - foreign windows, buttons, password services, the error box: the defaults (only the saver
//   runs here; an error is reported on stderr)
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/backend.h"
#include "platform/api/lock.h"
#include "platform/linux/session_lock.h"
#include "platform/toolkit/pacer.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/keymap.h"  // KeySink, the locker's keys

struct xdg_wm_base;
struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wl_cursor_theme;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace wl {

class WaylandWindow;
class Keymap;
struct KeymapDeleter {
  void operator()(Keymap* k) const;
};

// What the window's surfaces are: the saver's fullscreen toplevels, the locker's lock surfaces,
// or a locker's background (layer surfaces, one an output).
enum class Role { kSaver, kLock, kBackground };
using plat::LockState;
using plat::Overlay;

enum class FrameState { kShown, kWaiting, kNoneShowing };

struct Output {
  uint32_t name = 0;  // the registry's
  std::string label;  // the compositor's name for it (xdg_output), as a frame report says it
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  // From wl_output: the mode's size in pixels and the position; from xdg_output, where there is
  // one, the logical position and size (what the compositor's layout uses).
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t logicalX = 0, logicalY = 0, logicalW = 0, logicalH = 0;
  bool logical = false;
  int32_t scale = 1;
  int32_t preferred120 = 0;  // the fractional scale the compositor prefers for it, in 120ths
  int32_t refreshMilliHz = 0;
  int32_t widthMm = 0;
  bool done = false;  // every property has been sent at least once
  // The output's rectangle in the layout's logical coordinates.
  plat::Rect Logical() const;
  // Its device pixels per logical one: the integer scale, or where fractional scales are
  // spoken, the compositor's preferred scale (before it says one: the mode over the logical
  // size).
  double DeviceScale(bool fractional) const;
};

// One input event, kept until the message pump runs the window's handlers.
struct Input {
  enum class Kind { kKey, kButton, kMotion, kClose, kResized } kind;
  int32_t x = 0, y = 0;  // window pixels (motion, button)
  int16_t code = 0;
};

class WaylandBackend : public plat::Backend, public plat::LockHost {
 public:
  // Connects to the compositor WAYLAND_SOCKET hands over or WAYLAND_DISPLAY names and learns
  // its outputs; null, with the reason in *why, when there is none or it lacks what the role
  // needs. The saver's role becomes the background's where the compositor offers the layer
  // shell but no xdg-shell (a locker's connection).
  static std::unique_ptr<WaylandBackend> Connect(int argc, char** argv, std::string* why,
                                                 Role role = Role::kSaver);
  ~WaylandBackend() override;

  plat::Hwnd FindWindowA(const char* cls, const char* title) override;
  int32_t ShowCursor(int32_t show) override;
  void Sleep(uint32_t ms) override;
  std::string ArgumentText() override { return arguments_; }
  plat::ScreenMetrics Screen() override;
  std::unique_ptr<plat::NativeWindow> CreateNativeWindow(const plat::WindowSpec& design,
                                                         plat::WindowEvents* events) override;
  plat::NativeWindow* OurWindow(plat::Hwnd w) override;
  void DoEvents() override;
  bool WaitForMessage(int32_t timeoutMs) override;
  uint64_t NowMs() override;
  [[noreturn]] void EndProgram(int status) override;

  // --- the locker (plat::LockHost, in the lock role) ---
  Role role() const { return role_; }
  plat::LockHost* Locking() override { return role_ == Role::kLock ? this : nullptr; }
  // The window's surfaces become ext-session-lock-v1 lock surfaces.
  void BeginLock() override;
  LockState Lock() const override { return lockState_; }
  void Unlock() override;
  void SetKeySink(KeySink* sink) override;
  void ForgetKeys() override;
  void SetOverlay(Overlay* o) override { overlay_ = o; }
  Overlay* overlay() const { return overlay_; }
  // The connection's descriptor (for a caller that polls beside it).
  int Fd() const { return wl_display_get_fd(display_); }
  // Polled beside the connection: the loop runs a pass for them even while no output shows
  // frames.
  void WakeOn(Wake slot, int fd) override { wakeFds_[static_cast<size_t>(slot)] = fd; }

  // --- for the window and the outputs ---
  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  xdg_wm_base* Shell() const { return shell_; }
  zwlr_layer_shell_v1* LayerShell() const { return layerShell_; }
  ext_session_lock_v1* SessionLock() const { return lock_; }
  // The lock's state changed: the wait ends, so that the locker acts on it (reports or confirms
  // the lock) even while no output shows frames.
  void LockEvent(LockState s) { lockState_ = s, woken_ = true; }
  // A lock or layer surface's configure: the output is that size (surface-local pixels).
  void Configured(Output* o, int32_t w, int32_t h);
  const std::vector<std::unique_ptr<Output>>& Outputs() const { return outputs_; }
  // The layout: every ready output's logical rectangle, with the rows and columns that no output
  // covers taken out (so the picture costs the outputs' pixels, not the space between them; a
  // layout without such gaps is the compositor's as it stands), from (0, 0), the window's
  // top-left; Place is where an output lies in it. Scale is the picture's device pixels per
  // logical one. Without fractional scales: the outputs' common integer scale, 1 when they
  // differ (the compositor scales the picture for the others). With them
  // (wp_fractional_scale_v1 and wp_viewporter): the largest output's scale, each output
  // showing its part through a viewport of its logical size.
  plat::Rect Layout() const;
  plat::Rect Place(const Output& o) const;
  double Scale() const;
  bool Fractional() const { return viewporter_ && fractionalScales_; }
  // A rectangle of the layout in the picture's pixels.
  plat::Rect ToPicture(const plat::Rect& logical) const;
  // Reads and dispatches what the compositor sent, waiting up to timeoutMs (-1: no limit, 0:
  // not at all) for something to arrive. False when the connection is lost.
  bool Pump(int32_t timeoutMs);
  void Queue(const Input& in) { input_.push_back(in); }
  // The window's surfaces are to follow the outputs (a scale, an output come or gone), at the
  // next pump.
  void FollowOutputs() { outputsChanged_ = true; }
  bool TakeOutputsChanged() { return std::exchange(outputsChanged_, false); }
  wp_viewporter* Viewporter() const { return viewporter_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return fractionalScales_; }
  // The window the seat's pointer and keyboard events are for.
  WaylandWindow* Window() const { return window_; }
  void Forget(WaylandWindow* w);
  // Frame pacing: the window notes each frame it committed; Sleep waits for the compositor's
  // frame callbacks (or the pacer's period, where none come).
  void FrameCommitted();
  [[noreturn]] void ConnectionLost();

  // outputs.cpp
  void AddOutput(uint32_t name, uint32_t version);
  void RemoveOutput(uint32_t name);
  void OutputReady(Output& o);

  // input.cpp
  void SeatCapabilities(uint32_t caps);
  void PointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
  void PointerMotion(wl_fixed_t x, wl_fixed_t y);
  void PointerButton(uint32_t button, uint32_t state);
  void ApplyCursor();
  // keyboard.cpp
  void KeymapArrived(uint32_t format, int fd, uint32_t size);
  void KeyPressed(uint32_t key, uint32_t state);
  void KeyModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void KeyRepeatInfo(int32_t rate, int32_t delayMs) { repeat_.Configure(rate, delayMs); }
  void KeyFocusLost() { repeat_.Stop(); }
  void KeyboardGone();

 private:
  WaylandBackend() = default;
  bool outputsChanged_ = false;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  zxdg_output_manager_v1* outputManager_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
  // Waits for the first output's properties (a locker's background, for the locker to announce
  // one); false with the reason when none comes.
  bool WaitForOutputs(std::string* why);
  void WaitForFrames(uint64_t until);

  Role role_ = Role::kSaver;
  ext_session_lock_manager_v1* lockManager_ = nullptr;
  ext_session_lock_v1* lock_ = nullptr;
  LockState lockState_ = LockState::kNone;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  KeySink* keySink_ = nullptr;
  Overlay* overlay_ = nullptr;
  std::unique_ptr<Keymap, KeymapDeleter> keymap_;
  KeyIndicators indicators_;  // as the sink last heard them
  void IndicatorsMayHaveChanged();
  KeyRepeat repeat_;  // the locker's held key
  // The locker's key: its symbol and text handed to the sink (keyboard.cpp).
  void DeliverKey(uint32_t key);
  void RepeatKeys();
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* shell_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::string arguments_;
  int32_t cursorCount_ = 0;  // the display count: the pointer is hidden over us below 0
  std::deque<Input> input_;
  WaylandWindow* window_ = nullptr;
  lnx::SessionLock session_;
  toolkit::FramePacer pacer_;
  bool framePending_ = false;  // a paced frame was committed and not yet waited for
  std::array<int, static_cast<size_t>(Wake::kCount)> wakeFds_{-1, -1};
  bool woken_ = false;  // a wake descriptor was readable, or the lock changed: the wait ends
  // The pointer: the surface it is over, where in the window, and the serial cursors need.
  wl_surface* pointerSurface_ = nullptr;
  uint32_t pointerSerial_ = 0;
  int32_t pointerX_ = 0, pointerY_ = 0;
  wl_cursor_theme* cursorTheme_ = nullptr;
  wl_surface* cursorSurface_ = nullptr;
};

// The saver's window: one image the size of the layout, in buffers shown in turn.
class WaylandWindow : public plat::NativeWindow {
 public:
  WaylandWindow(WaylandBackend& owner, const plat::WindowSpec& design, plat::WindowEvents* events);
  ~WaylandWindow() override;
  plat::Hwnd Handle() const override { return kHandle; }
  void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h) override;
  plat::Rect ScreenRect() const override { return {x_, y_, x_ + width_, y_ + height_}; }
  plat::Point ClientOrigin() const override { return {x_, y_}; }
  void SetVisible(bool visible) override;
  bool Visible() const override { return visible_; }
  plat::Image& Client() override;
  int32_t BufferSlot() const override { return current_ < 0 ? 0 : current_; }
  void Present(const std::vector<plat::Rect>& changed, bool pace) override;

  static constexpr plat::Hwnd kHandle = 1;
  plat::WindowEvents* Events() const { return events_; }
  // The output surface that is this wl_surface, and where its top-left lies in the window.
  bool Locate(wl_surface* s, plat::Point* origin) const;
  // Surfaces the compositor configured anew since their last commit get the picture shown last
  // at once: a compositor may hold the others back until each has answered its configure.
  void CommitConfigured();
  // The outputs changed: surfaces for new ones, none for those gone, buffers for a new layout.
  void OutputsChanged();
  // The output is going: its surface with it.
  void DropOutput(const Output* o);
  // Frame callbacks: whether the last frame may be followed (every output that shows frames has
  // shown it; those lateNs late, which show none, are left out until they do), an output still
  // shows it, or every one still to show it is late.
  FrameState Frames(uint64_t now, uint64_t lateNs) const;

  struct Slot;
  struct Surface;

 private:
  bool TakeFreeSlot();
  // A locker's picture that cannot be had: every output black, with the overlay (said once).
  void GoBlank();
  void PresentBlank(bool pace);
  void Resize(int32_t w, int32_t h);
  // False when the surface cannot show its part now (nothing is attached).
  bool Attach(Surface& s, const std::vector<plat::Rect>& changed, bool whole);
  // overlay.cpp: the overlay onto the slot about to be shown, what it covered kept; and back.
  void PaintOverlay(Slot& slot, Surface& s);
  void RestoreUnder(Slot& slot);
  void CopyFromPresented(Slot& to, const std::vector<plat::Rect>& rects);
  // The surface shows its part at its output's logical size: through its viewport, or by the
  // buffer's integer scale.
  void ShowAtScale(Surface& s, const plat::Rect& logical);
  // OutputsChanged's parts: a surface there already follows its place (rect: in the picture,
  // logical: on the compositor's layout); one for a new output; the picture to the layout's size.
  void Follow(Surface& s, const plat::Rect& rect, const plat::Rect& logical);
  void AddSurface(Output& o, const plat::Rect& rect, const plat::Rect& logical, bool whole);
  void FitPicture(const plat::Rect& layout);
  // Commits the surface, asking to hear when it is shown where a frame report wants it; and its
  // toplevel where that is to be mapped, to follow a new size or to answer a configure.
  void Commit(Surface& s);
  void CommitTop(Surface& s);

  WaylandBackend& owner_;
  plat::WindowSpec design_;
  plat::WindowEvents* events_;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  plat::Image spare_;  // the client image while no buffer can hold it (no size, or blank)
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<Slot> previous_;  // the picture shown before a new size, until one replaces it
  bool blank_ = false, blankSaid_ = false;
  plat::Image scratch_;     // the overlay of a blank output
  int32_t current_ = -1;    // the slot Client() is, until it is presented
  int32_t presented_ = -1;  // the slot presented last
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

}  // namespace wl
