#pragma once
// The idle watcher's children: this very program (/proc/self/exe, so an update of the file on
// disk changes nothing while it runs) started again with other arguments, no shell, with the
// environment and the standard descriptors of ours and the end signals unblocked; each child's
// end is seen through a pidfd.
#include <map>
#include <string>
#include <vector>

#include "platform/api/idle.h"

namespace lnx {

class ChildRunner : public plat::ChildRunner {
 public:
  ChildRunner() = default;
  ~ChildRunner() override;
  ChildRunner(const ChildRunner&) = delete;
  ChildRunner& operator=(const ChildRunner&) = delete;

  bool Start(int tag, const std::vector<std::string>& args) override;
  void Terminate(int tag) override;
  std::vector<int> Fds() const override;
  void Dispatch(plat::ChildEvents& events) override;

 private:
  struct Child {
    int pid;
    int pidfd;
  };
  std::map<int, Child> children_;  // by tag
};

}  // namespace lnx
