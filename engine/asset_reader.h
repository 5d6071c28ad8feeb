// Reading asset meshes: glTF (.glb, .gltf) and OBJ with its MTL, through
// Assimp. An asset is read whole into a ComponentMesh in its own frame
// (metres, +y up, front towards +z), its node transforms applied.
#pragma once

#include "scene/component_mesh.h"
#include "grammar/model_assets.h"

#include <string>


// Limits of what an asset may hold: a file larger than this, or more
// vertices or triangles, is refused rather than read. Generous for a window
// or a door; a hostile file cannot make the program run out of memory.
struct AssetLimits {
    long fileBytes = 64L << 20;
    size_t vertices = 1000000;
    size_t triangles = 1000000;
};
extern AssetLimits assetLimits;

// Reads folder + name into mesh (name and parts). Files it refers to (an
// MTL, a glTF's buffers) are read only from inside the folder; texture images
// are looked up by their file name in textures/. False, with `problem` saying
// why in a few words ("no such file", "not a mesh Assimp can read: ..."),
// when the asset cannot be drawn; true with `problem` PACKED_IMAGES when it is
// drawn without the images packed inside it.
bool readAsset(const std::string& folder, const std::string& name, ComponentMesh& mesh,
               std::string& problem);
