// The assets of the loaded grammar: every name that its Model actions give,
// read once when the grammar loads, so that derivations only look them up.
#pragma once

#include "engine/asset_reader.h"
#include "grammar/model.h"
#include "grammar/model_assets.h"

#include <string>
#include <vector>

struct AssetProblem {
    std::string name;     // as the grammar writes it
    SourcePos at;         // where it is first written
    std::string problem;  // why it cannot be drawn, or PACKED_IMAGES (readAsset)
};

// Reads the assets that the grammar names from folder, replacing those of
// the grammar loaded before. Returns those that cannot be read, and those
// drawn without their packed images, in file order.
std::vector<AssetProblem> loadAssets(const Grammar& grammar, const std::string& folder = ASSET_FOLDER);

// The mesh of a loaded asset; NO_MESH when the loaded grammar does not name
// it or it could not be read (the shape is then drawn as its box).
uint32_t loadedAssetMesh(Symbol name);

// Why folder + name cannot be read, or empty when it can: from the loaded
// assets when they hold it, else by reading it now.
std::string assetProblem(const std::string& folder, const std::string& name);
