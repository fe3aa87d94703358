#pragma once
// Command-line parsing for the subcommands: "--name value" pairs; a bad one is a UsageError.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(const std::vector<std::string>& argv, const std::vector<std::string>& known);
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Text(const std::string& name, const std::string& fallback) const;
  float Single(const std::string& name, float fallback) const;
  double Double(const std::string& name, double fallback) const;
  int32_t Int32(const std::string& name, int32_t fallback) const;
  // "WxH", both positive.
  void Size(const std::string& name, int32_t& w, int32_t& h, int32_t fw, int32_t fh) const;
  // "A-B" or "A", 1 <= A <= B.
  void Range(const std::string& name, int64_t& a, int64_t& b, int64_t fa, int64_t fb) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace render
