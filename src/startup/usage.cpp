/*
 * Answers the command lines that need no window and takes the seed option out of the rest.
 * TakeSeedOption edits the argument list in place and reports a problem as text for the caller to
 * show, while AnswerInformationRequest writes to the given stream and returns an exit status, or
 * nothing when the arguments are not its concern. Neither keeps state between calls.
 */
#include "startup/usage.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "saver/seed.h"
#include "velmora_version.h"

namespace Velmora_B2 {

std::string UsageText() {
  return "Usage: velmora [/s | /c | /p WINDOW | /a WINDOW] [--seed N]\n"
         "       velmora --lock [--grace SECONDS] [--daemonize] [--seed N]\n"
         "       velmora --idle SECONDS [--lock [--grace SECONDS]]\n"
         "       velmora --help | --version\n"
         "A screen saver: a slowly turning wireframe of a circular water wave.\n"
         "\n"
         "  /s           the full-screen saver; the cursor is hidden, and any key, a mouse\n"
         "               button or a mouse movement that changes both coordinates ends it\n"
         "  (nothing)    the same saver; the mouse never ends it, a key or a button does\n"
         "  /c           the settings dialog \"Velmora Setting\"; a second /c brings it to the\n"
         "               front\n"
         "  /p WINDOW    the still preview, shown inside the X11 window with that id (decimal);\n"
         "               it ends when that window goes\n"
         "  /a WINDOW    password change: there is no screen-saver password on this desktop,\n"
         "               so it ends at once\n"
         "  --seed N     the saver's light as a start at second N of the day (0 to 86399)\n"
         "               would pick it, as velmora-render --seed draws it\n"
         "  --lock       (Linux) locks a Wayland session (ext-session-lock-v1), the wave on every\n"
         "               output; the user's password (PAM service velmora) unlocks it\n"
         "    --grace SECONDS   for that long after locking, what ends /s unlocks\n"
         "    --daemonize       returns once the session is locked; the locker runs on\n"
         "  --idle SECONDS  (Linux) watches the session: after SECONDS without input runs the\n"
         "               saver, or with --lock the locker, and locks before the machine sleeps\n"
         "  --help       this text\n"
         "  --version    the version\n"
         "\n"
         "Anything else ends at once, and so does every start while the saver or the settings\n"
         "dialog is open on the display. An error is a message and exit status 1.\n";
}

// On an error args may already have lost an earlier pair: /s --seed 7 --seed 8 fails with /s
// --seed 8 left.
std::string TakeSeedOption(std::vector<std::string>& args, std::optional<int32_t>& seed) {
  // Cleared first, because a value left by the caller would make the first --seed look like a
  // second.
  seed.reset();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--seed") continue;
    if (seed) return "--seed given more than once";
    // First only when it is all there is: the mode's argument comes first.
    if (i == 0 && args.size() > 2) return "--seed goes after the mode (velmora /s --seed N)";
    // A --seed at the very end has no value to read and gets the same message as one ParseSeed
    // refuses.
    const std::optional<int32_t> value =
        i + 1 < args.size() ? saver::ParseSeed(args[i + 1]) : std::nullopt;
    if (!value) return "--seed wants a second of the day, 0 to 86399";
    seed = value;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    // The erased pair's place now holds the next argument, so i steps back before ++i. At i = 0 it
    // wraps to the largest size_t and ++i brings it back to 0.
    --i;
  }
  return "";
}

std::optional<int> AnswerInformationRequest(const std::vector<std::string>& args, std::FILE* out) {
  if (args.size() != 1 || (args[0] != "--help" && args[0] != "--version")) return std::nullopt;
  const std::string text =
      args[0] == "--help" ? UsageText() : std::string("velmora " VELMORA_VERSION "\n");
  // Cleared so that the message below cannot show the code of an older failure.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show at the flush.
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
  const int e = errno;
  std::fprintf(stderr, "velmora: cannot write the %s: %s\n",
               args[0] == "--help" ? "usage" : "version", e ? std::strerror(e) : "write error");
  return 1;
}

}  // namespace Velmora_B2
