// function-lengths: the longest functions of C++ sources, by the lines they span.
//   function-lengths [--top N] PATH...
// Each PATH is a file or a folder searched for .cpp, .cc, .h and .hpp files. Prints the N
// longest (10 unless told; 0 for all), longest first: lines, file:line, qualified name.
// Status 1 when a file's braces could not be followed (named on stderr), 2 for a usage error.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "functions.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string file;
  lengths::Function function;
};

bool Source(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".cc" || ext == ".h" || ext == ".hpp";
}

int Usage() {
  std::fputs("usage: function-lengths [--top N] PATH...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t top = 10;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--top") {
      if (++i >= argc) return Usage();
      const std::string n = argv[i];
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), top);
      if (n.empty() || ec != std::errc() || end != n.data() + n.size()) return Usage();
      continue;
    }
    std::error_code ec;
    if (fs::is_directory(a, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(a, ec)) {
        if (e.is_regular_file() && Source(e.path())) files.push_back(e.path());
      }
    } else if (fs::is_regular_file(a, ec)) {
      files.emplace_back(a);
    } else {
      std::fprintf(stderr, "function-lengths: no file or folder %s\n", a.c_str());
      return 2;
    }
  }
  if (files.empty()) return Usage();
  std::sort(files.begin(), files.end());

  int status = 0;
  std::vector<Entry> all;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "function-lengths: cannot read %s\n", f.c_str());
      status = 1;
      continue;
    }
    bool unbalanced = false;
    for (lengths::Function& fn : lengths::FindFunctions(text.str(), &unbalanced))
      all.push_back({f.string(), std::move(fn)});
    if (unbalanced) {
      std::fprintf(stderr, "function-lengths: the braces of %s do not match\n", f.c_str());
      status = 1;
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    return a.function.Lines() > b.function.Lines();
  });
  if (top > 0 && all.size() > top) all.resize(top);
  for (const Entry& e : all) {
    std::printf("%5d  %s:%d  %s\n", e.function.Lines(), e.file.c_str(), e.function.first,
                e.function.name.c_str());
  }
  return status;
}
