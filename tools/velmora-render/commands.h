#pragma once
#include <string>
#include <vector>

namespace render {
int CmdMesh(const std::vector<std::string>& argv);
}  // namespace render
