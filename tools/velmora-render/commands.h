#pragma once
#include <string>
#include <vector>

namespace render {
int CmdMesh(const std::vector<std::string>& argv);
int CmdFrames(const std::vector<std::string>& argv);
int CmdSweep(const std::vector<std::string>& argv);
int CmdScene(const std::vector<std::string>& argv);
int CmdBench(const std::vector<std::string>& argv);
int CmdPreview(const std::vector<std::string>& argv);
int CmdSettings(const std::vector<std::string>& argv);
int CmdSettingsState(const std::vector<std::string>& argv);
}  // namespace render
