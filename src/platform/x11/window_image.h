#pragma once
// A window's client image on X11, and how it reaches the window: the one X11 presenter of the
// desktop program and of velmora-xss.
//
// Where the server offers shared memory (MIT-SHM, a local display) and the window's pixels are
// ours as they are (24-bit, 0x00RRGGBB), the image is memory that the server reads straight
// from. Where it offers MIT-SHM 1.2 on a local socket, that is a memfd whose descriptor the
// server is handed (ShmAttachFd): it has no name and no id, nobody but us and the server holds
// it, and it goes with the last of us to let go of it, however we end (even by SIGKILL).
// Otherwise (an older server; memfd_create refused) it is a System V segment: private to this
// user (mode 0600, IPC_PRIVATE) and marked for removal as soon as the server has attached it; a
// process killed outright between the two would leave it behind, which the descriptor's form
// cannot. Without shared memory the image is our own memory, sent with XPutImage (converted
// pixel by pixel for any other true-colour layout).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace x11 {

class WindowImage {
 public:
  WindowImage() = default;
  ~WindowImage();
  WindowImage(const WindowImage&) = delete;
  WindowImage& operator=(const WindowImage&) = delete;

  // For window w on connection d, whose attributes it reads into `a`: false, with the reason in
  // `error`, when there is no such window or it cannot be drawn into (input only, no true
  // colour). The image is then made by Resize.
  bool Open(Display* d, Window w, XWindowAttributes& a, std::string& error);
  bool IsOpen() const { return x_ != nullptr; }

  // The image at w x h (none below 1 x 1), all black. References to Image() stay valid; its
  // pixels do not.
  void Resize(int32_t w, int32_t h);
  plat::Image& Image() { return image_; }
  const plat::Image& Image() const { return image_; }
  bool Shared() const { return shmImage_ != nullptr; }

  // Sends these rectangles of the image (clipped to it), one request a band of rows, then waits
  // for the server to have read them: the next frame may write them, a slow display queues no
  // frames, and an error about a window destroyed comes back before the next pass.
  void Put(const std::vector<plat::Rect>& rects);
  void Put(const plat::Rect& r) { Put(std::vector<plat::Rect>{r}); }
  // The same for another window of the same screen and depth that shows the image's part
  // `area` (its top-left corner at the window's origin): one image shown through several
  // windows, one a monitor. Only what lies inside the area is sent.
  void PutPart(Window to, const plat::Rect& area, const std::vector<plat::Rect>& rects);
  // The window went: nothing more is sent, and the segment is let go of on our side only.
  void Lose() { lost_ = true; }
  // Lets go of the image and what the server holds of it, before the connection closes.
  void Close();

 private:
  // One rectangle, already clipped, into window `to` at (dx, dy) from where it is in the image.
  void Send(const plat::Rect& r, Window to, int dx, int dy);
  bool MakeShared();
  // The fd form for `img` of `bytes`: false (nothing held) when the memfd or the server's
  // attach is refused.
  bool AttachMemfd(XImage* img, size_t bytes);
  void FreeShared();

  Display* x_ = nullptr;
  Window window_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  bool plain_ = false;      // the visual's pixels are ours as they are
  bool shmUsable_ = false;  // the server offers shared memory and it has not failed yet
  bool fdUsable_ = false;   // ... in the fd form (MIT-SHM 1.2, a local socket), not failed yet
  bool lost_ = false;
  plat::Image image_;
  XImage* shmImage_ = nullptr;
  XShmSegmentInfo shm_{};
  size_t mapped_ = 0;                        // the fd form's mapping's size; 0 for a segment
  std::vector<plat::Rect> clipped_, bands_;  // kept from put to put: presenting allocates nothing
};

}  // namespace x11
