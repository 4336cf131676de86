#pragma once
// The running build's identity, for the analytics events it records.

#include <string>

namespace game {

// Hex digits naming this build: the linker's build id of the executable where it has one (GNU
// build-id notes on Linux), else the source commit the build was configured from, else "unknown".
// Cheap: read from memory, not from the file.
std::string RunningBuildId();

}  // namespace game
