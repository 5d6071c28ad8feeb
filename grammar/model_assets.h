// The asset files a grammar's Model actions name: where they are looked for
// and the names themselves. Reading them is the engine's (engine/asset_reader.h).
#pragma once

#include "grammar/model.h"

#include <string>
#include <utility>
#include <vector>

constexpr const char* ASSET_FOLDER = "assets/";
constexpr const char* NO_SUCH_ASSET = "no such file";  // the problem of a name not in the folder
// The problem of an asset that is drawn, but without the images packed inside
// its file (a .glb as Blender exports it by default): only image files in
// textures/ are drawn on assets.
constexpr const char* PACKED_IMAGES = "its images are packed inside it";

// The Model actions' asset names, with where each is first written.
std::vector<std::pair<std::string, SourcePos>> modelAssets(const Grammar& grammar);
