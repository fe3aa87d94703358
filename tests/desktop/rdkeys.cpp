// A keyboard for tests on a headless mutter, which has none of its own: a remote-desktop session
// on mutter's D-Bus interface, whose keyboard stays on the seat while this runs (so that a
// client started later has a keyboard from its start, as with a real one). It says "ok" once
// the session is started, then acts on standard input, one command a line, each answered with
// "ok" once mutter has taken it ("failed" and why on stderr where it refuses):
//   key CODE   presses and releases the key of that evdev code (45 is x)
// At the end of its input it stops the session. Status 1 where there is no session bus or mutter
// makes no session.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
const std::string kSession = std::string(kService) + ".Session";

// Calls method on an object of mutter's remote-desktop service; null (with the error printed)
// when the call fails.
GVariant* Call(GDBusConnection* bus, const std::string& object, const std::string& interface,
               const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kService, object.c_str(), interface.c_str(), method, args,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) {
    std::fprintf(stderr, "rdkeys: %s.%s: %s\n", interface.c_str(), method, error->message);
    g_error_free(error);
  }
  return reply;
}

bool Done(GVariant* reply) {
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

constexpr guint32 kShift = 42;  // KEY_LEFTSHIFT

bool Press(GDBusConnection* bus, const std::string& session, guint32 code, bool down) {
  return Done(Call(bus, session, kSession, "NotifyKeyboardKeycode",
                   g_variant_new("(ub)", code, down ? TRUE : FALSE)));
}

}  // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "rdkeys: no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  GVariant* made = Call(bus, "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession", nullptr);
  if (!made) return 1;
  const char* path = nullptr;
  g_variant_get(made, "(&o)", &path);
  const std::string session = path;
  g_variant_unref(made);
  // mutter adds the session's keyboard to the seat at its first key: a Shift, pressed and let
  // go, makes it join now.
  bool ok = Done(Call(bus, session, kSession, "Start", nullptr));
  for (const bool down : {true, false}) ok = ok && Press(bus, session, kShift, down);
  if (!ok) return 1;
  std::cout << "ok" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    guint32 code = 0;
    bool done = static_cast<bool>(in >> cmd >> code) && cmd == "key";
    for (const bool down : {true, false}) done = done && Press(bus, session, code, down);
    if (!done) std::cerr << "rdkeys: cannot do '" << line << "'\n";
    std::cout << (done ? "ok" : "failed") << std::endl;
  }
  Done(Call(bus, session, kSession, "Stop", nullptr));
  g_object_unref(bus);
  return 0;
}
