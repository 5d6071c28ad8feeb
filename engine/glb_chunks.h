// What Assimp's binary glTF readers are handed. They allocate what a
// chunk's header says it holds before reading it, so a 600-byte .glb whose
// JSON chunk claims 4 GB makes them ask for 4 GB. A .glb is walked chunk by
// chunk here first: every chunk must lie inside the file.
#pragma once

#include <string>

// Whether the binary glTF at path keeps its chunks inside the file (version
// 2) or its content inside the file (version 1). True for a file that is not
// a binary glTF at all: Assimp refuses that itself. False with the problem.
bool glbChunksHold(const std::string& path, std::string& problem);
