// The asset files a grammar's Model actions name: where they are looked for
// and the names themselves. Reading them is the engine's (engine/asset_reader.h).
#pragma once

#include "grammar/model.h"

#include <string>
#include <utility>
#include <vector>

constexpr const char* ASSET_FOLDER = "assets/";
constexpr const char* NO_SUCH_ASSET = "no such file";  // the problem of a name not in the folder

// The Model actions' asset names, with where each is first written.
std::vector<std::pair<std::string, SourcePos>> modelAssets(const Grammar& grammar);
