// velmora-render: runs the windows on the headless platform and shows, dumps or times them.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "platform/api/descriptors.h"
#include "runtime/error.h"

namespace {

using Command = int (*)(const std::vector<std::string>&);

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> all = {
      {"mesh", render::CmdMesh},         {"frames", render::CmdFrames},
      {"sweep", render::CmdSweep},       {"scene", render::CmdScene},
      {"bench", render::CmdBench},       {"preview", render::CmdPreview},
      {"settings", render::CmdSettings}, {"settings-state", render::CmdSettingsState},
  };
  return all;
}

void Usage(FILE* out) {
  std::fputs("usage: velmora-render <command> [options]\ncommands:", out);
  for (const auto& [name, fn] : Commands()) std::fprintf(out, " %s", name.c_str());
  std::fputs("\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  if (argc < 2 || !Commands().count(argv[1])) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      Usage(stdout);
      return 0;
    }
    Usage(stderr);
    return 2;
  }
  const std::vector<std::string> rest(argv + 2, argv + argc);
  try {
    return Commands().at(argv[1])(rest);
  } catch (const render::UsageError& e) {
    std::fprintf(stderr, "velmora-render %s: %s\n", argv[1], e.what());
    return 2;
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "velmora-render %s: %s\n", argv[1], e.Report().c_str());
    return 1;
  }
}
