// A small X client for the desktop tests: makes and destroys host windows, looks windows up and
// takes screenshots (the pixel statistics are the headless `pixels` tool's).
//   xhelper parent W H [TITLE]   make a window, print its id; destroy it when stdin closes
//   xhelper title TITLE          an unmapped window with that title, until stdin closes
//   xhelper find TITLE           ids of top-level windows with that title
//   xhelper find-mapped TITLE    the same, only those mapped (looked at under a server grab)
//   xhelper geometry ID          "x y w h mapped" in root coordinates
//   xhelper state ID             the window's _NET_WM_STATE atoms and its decoration hint
//   xhelper mapped-children ID   how many mapped children the window has
//   xhelper shot FILE [X Y W H]  the screen (or a part) as a PNG
//   xhelper close ID             asks the window to close, as a window manager's close box does
//   xhelper inputonly W H        an input-only window, print its id; destroy it when stdin closes
//   xhelper parent-dies W H TITLE MS  make a window, print its id, destroy it MS ms after a
//                                window titled TITLE first exists at the top level or inside
//                                it (or after 10 s)
//   xhelper destroy ID           destroy another client's window
//   xhelper children ID          ids of the window's children
//   xhelper grab                 hold keyboard and pointer grabs until stdin closes
//   xhelper try-grab             "keyboard=S pointer=S": what grabbing them gives (0: free)
//   xhelper grab-server          hold the whole server (XGrabServer), print "grabbed" once it
//                                is held, and let go when stdin closes
//   xhelper fds FILE             writes the descriptors this process inherited, one a line
//   xhelper box-picture FILE TEXT   the client area of the error box with TEXT, drawn headless,
//                                   then "W H" of it and "X Y W H" of its OK button
//   xhelper cursor               how many pixels of the pointer's present image are not clear
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api/descriptors.h"
#include "platform/headless/headless.h"
#include "platform/linux/png.h"
#include "platform/toolkit/message_box.h"

namespace {

Display* d = nullptr;
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

std::string Title(Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string t;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after,
                         &data) == Success &&
      data) {
    t.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    return t;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    t = name;
    XFree(name);
  }
  return t;
}

void WaitForStdinToClose() {
  char buf[64];
  while (read(0, buf, sizeof buf) > 0) {
  }
}

Window MakeWindow(int w, int h, const char* title, bool map) {
  const int s = DefaultScreen(d);
  Window win = XCreateSimpleWindow(d, RootWindow(d, s), 50, 50, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, BlackPixel(d, s), WhitePixel(d, s));
  XStoreName(d, win, title);
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_NAME", False),
                  XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  if (map) XMapWindow(d, win);
  XSync(d, False);
  return win;
}

// With mappedOnly, only those mapped at the top level, looked at under a server grab so that a
// window being placed into another meanwhile is seen either before or after, never half-way.
int Find(const char* title, bool mappedOnly = false) {
  if (mappedOnly) XGrabServer(d);
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
  auto report = [&](Window w) {
    XWindowAttributes a;
    if (mappedOnly && (!XGetWindowAttributes(d, w, &a) || a.map_state == IsUnmapped)) return;
    std::printf("%lu\n", w);
  };
  for (unsigned i = 0; i < n; ++i) {
    const std::string own = Title(kids[i]);
    if (own == title) report(kids[i]);
    if (!own.empty()) continue;
    // A window manager's frame has no title: the top-level window is inside it.
    Window r2, p2, *inner = nullptr;
    unsigned m = 0;
    if (XQueryTree(d, kids[i], &r2, &p2, &inner, &m)) {
      for (unsigned j = 0; j < m; ++j) {
        if (Title(inner[j]) == title) report(inner[j]);
      }
      if (inner) XFree(inner);
    }
  }
  if (kids) XFree(kids);
  if (mappedOnly) XUngrabServer(d);
  XSync(d, False);
  return 0;
}

// Whether a child of `in` has that title.
bool HasChild(Window in, const char* title) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  bool found = false;
  XQueryTree(d, in, &root, &parent, &kids, &n);
  for (unsigned i = 0; i < n && !found; ++i) found = Title(kids[i]) == title;
  if (kids) XFree(kids);
  return found;
}

int Shot(const char* file, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return 1;
  // Each channel of the screen's visual, its bits placed at the top of 8 (as a program that
  // drew 8 bits a channel onto it keeps them): a 16-bit screen's pixels compare with a
  // picture's reduced to its 5-6-5 bits.
  const Visual* v = DefaultVisual(d, DefaultScreen(d));
  auto channel = [](unsigned long p, unsigned long mask) {
    if (!mask) return 0u;
    const int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
    const auto c = static_cast<uint32_t>((p & mask) >> shift);
    return bits >= 8 ? c >> (bits - 8) : c << (8 - bits);
  };
  plat::Image out(w, h);
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      const unsigned long p = XGetPixel(img, xx, yy);
      out.Row(yy)[xx] =
          channel(p, v->red_mask) << 16 | channel(p, v->green_mask) << 8 | channel(p, v->blue_mask);
    }
  }
  XDestroyImage(img);
  return lnx::WritePng(file, out) ? 0 : 1;
}

// --- the commands: each gets the arguments after its name ---

int Fds(char** a) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 1;
  std::vector<int> fds;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != dirfd(dir)) fds.push_back(fd);
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  FILE* out = std::fopen(a[0], "w");
  if (!out) return 1;
  for (int fd : fds) std::fprintf(out, "%d\n", fd);
  return std::fclose(out) == 0 ? 0 : 1;
}

int BoxPicture(char** a) {
  headless::Headless backend;
  plat::Install(&backend);
  vbt::MessageForm box("Velmora", a[1]);
  box.Show();
  vbt::DoEvents();
  const plat::Image& client = box.Native()->Client();
  if (!lnx::WritePng(a[0], client)) return 1;
  const plat::Rect ok = box.OkButton().Bounds();
  std::printf("%d %d\n%d %d %d %d\n", client.width, client.height, ok.left, ok.top,
              ok.right - ok.left, ok.bottom - ok.top);
  return 0;
}

// Prints the window's id, keeps it until stdin closes, then destroys it.
int HoldWindow(Window w) {
  std::printf("%lu\n", w);
  std::fflush(stdout);
  WaitForStdinToClose();
  XDestroyWindow(d, w);
  XSync(d, False);
  return 0;
}

int Parent(char** a) {
  return HoldWindow(
      MakeWindow(std::atoi(a[0]), std::atoi(a[1]), a[2] ? a[2] : "Preview host", true));
}

int InputOnlyWindow(char** a) {
  XSetWindowAttributes none{};
  const Window w = XCreateWindow(
      d, DefaultRootWindow(d), 50, 50, static_cast<unsigned>(std::atoi(a[0])),
      static_cast<unsigned>(std::atoi(a[1])), 0, 0, InputOnly, CopyFromParent, 0, &none);
  XMapWindow(d, w);
  XSync(d, False);
  return HoldWindow(w);
}

int ParentDies(char** a) {
  const Window w = MakeWindow(std::atoi(a[0]), std::atoi(a[1]), "Brief host", true);
  std::printf("%lu\n", w);
  std::fflush(stdout);
  // Made at the top level and placed inside the host soon after: either counts.
  for (int i = 0; i < 10000 && !HasChild(DefaultRootWindow(d), a[2]) && !HasChild(w, a[2]); ++i)
    usleep(1000);
  usleep(static_cast<useconds_t>(std::atoi(a[3])) * 1000);
  XDestroyWindow(d, w);
  XSync(d, False);
  return 0;
}

int Destroy(char** a) {
  XDestroyWindow(d, std::strtoul(a[0], nullptr, 10));
  XSync(d, False);
  return 0;
}

int Children(char** a) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, std::strtoul(a[0], nullptr, 10), &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n; ++i) std::printf("%lu\n", kids[i]);
  }
  if (kids) XFree(kids);
  return 0;
}

// hold: keeps the grabs until stdin closes; else only says what grabbing gives.
int Grab(bool hold) {
  const Window root = DefaultRootWindow(d);
  const int k = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  const int p = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                             None, CurrentTime);
  std::printf("keyboard=%d pointer=%d\n", k, p);
  std::fflush(stdout);
  if (hold) WaitForStdinToClose();
  XUngrabKeyboard(d, CurrentTime);
  XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return 0;
}

int GrabServer(char**) {
  // As a window manager does during a wireframe move: every other client waits.
  XGrabServer(d);
  XSync(d, False);
  std::puts("grabbed");
  std::fflush(stdout);
  WaitForStdinToClose();
  XUngrabServer(d);
  XSync(d, False);
  return 0;
}

int TitleWindow(char** a) {
  MakeWindow(10, 10, a[0], false);
  std::puts("ready");
  std::fflush(stdout);
  WaitForStdinToClose();
  return 0;
}

int Close(char** a) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::strtoul(a[0], nullptr, 10);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

// The window's attributes, or "none" (status 1) when there is no such window.
bool Attributes(const char* id, Window* w, XWindowAttributes* a) {
  *w = std::strtoul(id, nullptr, 10);
  if (XGetWindowAttributes(d, *w, a)) return true;
  std::puts("none");
  return false;
}

int Geometry(char** args) {
  Window w;
  XWindowAttributes a;
  if (!Attributes(args[0], &w, &a)) return 1;
  int x, y;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  std::printf("%d %d %d %d %s\n", x, y, a.width, a.height,
              a.map_state == IsViewable ? "mapped" : "unmapped");
  return 0;
}

int State(char** args) {
  Window w;
  XWindowAttributes a;
  if (!Attributes(args[0], &w, &a)) return 1;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; i < n; ++i) {
      char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
      std::printf("%s\n", name);
      XFree(name);
    }
    XFree(data);
  }
  data = nullptr;
  const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  if (XGetWindowProperty(d, w, motif, 0, 5, False, motif, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (n >= 3) std::printf("decorations=%ld\n", reinterpret_cast<long*>(data)[2]);
    XFree(data);
  }
  std::printf("override_redirect=%d\n", a.override_redirect);
  return 0;
}

int MappedChildren(char** args) {
  Window w;
  XWindowAttributes a;
  if (!Attributes(args[0], &w, &a)) return 1;
  Window root, parent, *kids = nullptr;
  unsigned n = 0, mapped = 0;
  XQueryTree(d, w, &root, &parent, &kids, &n);
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes ka;
    if (XGetWindowAttributes(d, kids[i], &ka) && ka.map_state != IsUnmapped) ++mapped;
  }
  if (kids) XFree(kids);
  std::printf("%u\n", mapped);
  return 0;
}

int Cursor(char**) {
  XFixesCursorImage* c = XFixesGetCursorImage(d);
  if (!c) return 1;
  long shown = 0;
  for (long i = 0; i < static_cast<long>(c->width) * c->height; ++i)
    shown += (c->pixels[i] >> 24) != 0;
  XFree(c);
  std::printf("%ld\n", shown);
  return 0;
}

int ScreenShot(char** a) {
  const int s = DefaultScreen(d);
  if (a[1] && a[2] && a[3] && a[4])
    return Shot(a[0], std::atoi(a[1]), std::atoi(a[2]), std::atoi(a[3]), std::atoi(a[4]));
  return Shot(a[0], 0, 0, DisplayWidth(d, s), DisplayHeight(d, s));
}

struct Command {
  const char* name;
  int arguments;            // at least
  bool display;             // needs the X display
  int (*run)(char** args);  // args: null-terminated, as argv
};
const Command kCommands[] = {
    {"fds", 1, false, Fds},
    {"box-picture", 2, false, BoxPicture},
    {"parent", 2, true, Parent},
    {"inputonly", 2, true, InputOnlyWindow},
    {"parent-dies", 4, true, ParentDies},
    {"destroy", 1, true, Destroy},
    {"children", 1, true, Children},
    {"grab", 0, true, [](char**) { return Grab(true); }},
    {"try-grab", 0, true, [](char**) { return Grab(false); }},
    {"grab-server", 0, true, GrabServer},
    {"title", 1, true, TitleWindow},
    {"find", 1, true, [](char** a) { return Find(a[0]); }},
    {"find-mapped", 1, true, [](char** a) { return Find(a[0], true); }},
    {"close", 1, true, Close},
    {"geometry", 1, true, Geometry},
    {"state", 1, true, State},
    {"mapped-children", 1, true, MappedChildren},
    {"cursor", 0, true, Cursor},
    {"shot", 1, true, ScreenShot},
};

}  // namespace

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  if (argc < 2) return 2;
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    if (argc - 2 < c.arguments) return 2;
    if (c.display) {
      d = XOpenDisplay(nullptr);
      if (!d) {
        std::fputs("xhelper: no display\n", stderr);
        return 1;
      }
      XSetErrorHandler(IgnoreErrors);
    }
    return c.run(argv + 2);
  }
  return 2;
}
