// velmora-render: runs the windows on the headless platform and shows, dumps or times them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "args.h"
#include "commands.h"
#include "platform/api/descriptors.h"
#include "runtime/error.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr after an error, so an
// error's text never mixes with records.
void Usage(FILE* out) {
  std::fputs("usage: velmora-render <command> [options]\ncommands:", out);
  for (const std::string& name : render::CommandNames()) std::fprintf(out, " %s", name.c_str());
  std::fputs("\n'velmora-render COMMAND --help' shows that command's options.\n", out);
}

// Has one overload for each alternative of render::Options. std::visit needs them all, so a new
// options type without an overload here fails to compile instead of being ignored at run time.
struct Run {
  int operator()(const render::MeshOptions& o) const { return render::CmdMesh(o); }
  int operator()(const render::FramesOptions& o) const { return render::CmdFrames(o); }
  int operator()(const render::SweepOptions& o) const { return render::CmdSweep(o); }
  int operator()(const render::SceneOptions& o) const { return render::CmdScene(o); }
  int operator()(const render::BenchOptions& o) const { return render::CmdBench(o); }
  int operator()(const render::PreviewOptions& o) const { return render::CmdPreview(o); }
  int operator()(const render::SettingsOptions& o) const { return render::CmdSettings(o); }
  int operator()(const render::SettingsStateOptions& o) const {
    return render::CmdSettingsState(o);
  }
  int operator()(const render::PromptOptions& o) const { return render::CmdPrompt(o); }
  int operator()(const render::CommandHelp& h) const {
    std::fputs(h.text.c_str(), stdout);
    return 0;
  }
};

}  // namespace

// Exit status 2 means a bad command line and 1 a failure while running or writing; otherwise it is
// the command's own status.
int main(int argc, char** argv) {
  // Comes before anything opens a file. On POSIX a new file takes the lowest free descriptor, so
  // with 1 or 2 closed a picture file could take that number and receive text meant for stdout or
  // stderr.
  plat::OpenMissingStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    Usage(stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    Usage(stdout);
    return 0;
  }
  const std::string& command = args[0];
  render::Options options;
  try {
    // Completes before any command starts, so a UsageError leaves no half-done work behind.
    options = render::ParseCommandLine(args);
  } catch (const render::UsageError& e) {
    std::fprintf(stderr, "velmora-render %s: %s\n", command.c_str(), e.what());
    // The command list is added only when the command itself is unknown. For a bad option of a
    // known command, the message alone is printed.
    if (std::find(render::CommandNames().begin(), render::CommandNames().end(), command) ==
        render::CommandNames().end()) {
      Usage(stderr);
    }
    return 2;
  }
  int status = 1;
  try {
    // Help requests go through here too, as a CommandHelp alternative, so their text gets the same
    // output check below as a command's records.
    status = std::visit(Run{}, options);
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "velmora-render %s: %s\n", command.c_str(), e.Report().c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "velmora-render %s: out of memory\n", command.c_str());
    return 1;
  }
  // Records that did not reach stdout completely (a full disk) are a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "velmora-render %s: cannot write the output: %s\n", command.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // Reached only once the output is flushed, so a status of 0 also says that stdout accepted
  // everything written to it.
  return status;
}
