#include "args.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render {
namespace {

double ParseDouble(const std::string& name, const std::string& s) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw UsageError("--" + name + " wants a number, got '" + s + "'");
  }
  return v;
}

int64_t ParseInt(const std::string& name, const std::string& s, int64_t lo, int64_t hi) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi) {
    throw UsageError("--" + name + " wants an integer from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", got '" + s + "'");
  }
  return v;
}

}  // namespace

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.rfind("--", 0) != 0) throw UsageError("unexpected argument '" + a + "'");
    const std::string name = a.substr(2);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw UsageError("unknown option '" + a + "'");
    }
    if (i + 1 >= argv.size()) throw UsageError("option '" + a + "' needs a value");
    values_[name] = argv[++i];
  }
}

std::string Args::Text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

float Args::Single(const std::string& name, float fallback) const {
  if (!Has(name)) return fallback;
  const double v = ParseDouble(name, values_.at(name));
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) throw UsageError("--" + name + " is out of the single range");
  return f;
}

double Args::Double(const std::string& name, double fallback) const {
  return Has(name) ? ParseDouble(name, values_.at(name)) : fallback;
}

int32_t Args::Int32(const std::string& name, int32_t fallback) const {
  return Has(name) ? static_cast<int32_t>(ParseInt(name, values_.at(name), INT32_MIN, INT32_MAX))
                   : fallback;
}

void Args::Size(const std::string& name, int32_t& w, int32_t& h, int32_t fw, int32_t fh) const {
  w = fw;
  h = fh;
  if (!Has(name)) return;
  const std::string s = values_.at(name);
  const size_t x = s.find('x');
  if (x == std::string::npos) throw UsageError("--" + name + " wants WxH, got '" + s + "'");
  w = static_cast<int32_t>(ParseInt(name, s.substr(0, x), 1, 16384));
  h = static_cast<int32_t>(ParseInt(name, s.substr(x + 1), 1, 16384));
}

void Args::Range(const std::string& name, int64_t& a, int64_t& b, int64_t fa, int64_t fb) const {
  a = fa;
  b = fb;
  if (!Has(name)) return;
  const std::string s = values_.at(name);
  const size_t dash = s.find('-');
  if (dash == std::string::npos) {
    a = b = ParseInt(name, s, 1, INT32_MAX);
  } else {
    a = ParseInt(name, s.substr(0, dash), 1, INT32_MAX);
    b = ParseInt(name, s.substr(dash + 1), 1, INT32_MAX);
  }
  if (b < a) throw UsageError("--" + name + " wants A-B with A <= B, got '" + s + "'");
}

}  // namespace render
