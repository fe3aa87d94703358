#pragma once
// `velmora --help` and `velmora --version`: answered before anything else, display or not.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Velmora_B2 {

// The usage text: every mode and what it does.
std::string UsageText();

// Writes the usage (for --help) or the version (for --version) to out when that is the whole
// command line (the arguments after the program's name) and returns the exit status: 0, or 1
// when out cannot take it. Every other command line keeps its screen-saver meaning: nothing.
std::optional<int> AnswerInformationRequest(const std::vector<std::string>& args, std::FILE* out);

// `--seed N` (Linux): after the host's argument (`velmora /s --seed 7`), or alone for the mode
// without arguments (`velmora --seed 7`). Takes it out of args, which keep their meaning, and
// sets seed. Returns what is wrong (no number, a second --seed, the option before the mode),
// or an empty string.
std::string TakeSeedOption(std::vector<std::string>& args, std::optional<int32_t>& seed);

}  // namespace Velmora_B2
