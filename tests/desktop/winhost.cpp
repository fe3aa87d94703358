// A small Win32 program for the Wine tests: a host window whose handle it prints, destroyed
// when its standard input closes, the way a display settings page destroys its preview area.
// Three seconds after the start it prints what child window it holds: "child VISIBLE L T R B".
//   winhost.exe W H        the host window
//   winhost.exe find TITLE "client W H at X Y window L T R B", or "none", for a top-level window
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
HWND g_host = nullptr;

DWORD WINAPI WatchInput(LPVOID) {
  char buf[64];
  while (std::fgets(buf, sizeof buf, stdin)) {
  }
  PostMessageA(g_host, WM_APP, 0, 0);
  return 0;
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER) {
    KillTimer(w, 1);
    HWND c = GetWindow(w, GW_CHILD);
    RECT r{};
    if (c) GetWindowRect(c, &r);
    std::printf("child %d %ld %ld %ld %ld\n", c && IsWindowVisible(c) ? 1 : 0, r.left, r.top,
                r.right, r.bottom);
    std::fflush(stdout);
    return 0;
  }
  if (m == WM_APP) {
    DestroyWindow(w);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "find") {
    HWND found = FindWindowA(nullptr, argv[2]);
    if (!found || !IsWindowVisible(found)) {
      std::printf("none\n");
      return 1;
    }
    RECT c{}, r{};
    GetClientRect(found, &c);
    GetWindowRect(found, &r);
    POINT o{0, 0};
    ClientToScreen(found, &o);
    std::printf("client %ld %ld at %ld %ld window %ld %ld %ld %ld\n", c.right, c.bottom, o.x, o.y,
                r.left, r.top, r.right, r.bottom);
    return 0;
  }
  const int w = argc > 1 ? std::atoi(argv[1]) : 300, h = argc > 2 ? std::atoi(argv[2]) : 200;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "VelmoraTestHost";
  RegisterClassA(&wc);
  g_host =
      CreateWindowExA(0, wc.lpszClassName, "Preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                      40, 40, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  std::printf("%d\n", static_cast<int>(reinterpret_cast<intptr_t>(g_host)));
  std::fflush(stdout);
  CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr);
  SetTimer(g_host, 1, 3000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
