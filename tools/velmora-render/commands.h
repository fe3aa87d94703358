#pragma once
// The commands, each run with options already read and checked by ParseCommandLine.
#include "args.h"

namespace render {
int CmdMesh(const MeshOptions& o);
int CmdFrames(const FramesOptions& o);
int CmdSweep(const SweepOptions& o);
int CmdScene(const SceneOptions& o);
int CmdBench(const BenchOptions& o);
int CmdPreview(const PreviewOptions& o);
int CmdSettings(const SettingsOptions& o);
int CmdSettingsState(const SettingsStateOptions& o);
int CmdPrompt(const PromptOptions& o);
}  // namespace render
