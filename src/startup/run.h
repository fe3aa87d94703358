#pragma once

namespace Velmora_B2 {
// Runs Main and then the toolkit's message loop until no window of ours is left; returns the
// exit status. A failure that reaches the top is reported by the platform and gives status 1.
int RunProgram();
}  // namespace Velmora_B2
