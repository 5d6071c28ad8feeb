/*
 * Reads every asset a grammar names once, keeping each one's mesh and problem in file-wide tables
 * that only loadAssets fills and replaces; loadedAssetMesh and assetProblem then answer from those
 * tables. assetProblem falls back on a fresh read when asked about another folder or a name the
 * tables lack.
 */
#include "engine/asset_library.h"

#include "grammar/model.h"
#include "grammar/model_assets.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace {

struct LoadedAsset {
    uint32_t mesh = NO_MESH;
    std::string problem;
};

std::string loadedFolder;
std::map<std::string, LoadedAsset> loaded;  // by name
std::unordered_map<uint32_t, uint32_t> meshBySymbol;

}  // namespace

std::vector<AssetProblem> loadAssets(const Grammar& grammar, const std::string& folder)
{
    loaded.clear();
    meshBySymbol.clear();
    loadedFolder = folder;
    std::vector<AssetProblem> problems;
    for (const auto& [name, at] : modelAssets(grammar)) {
        LoadedAsset& asset = loaded[name];
        ComponentMesh mesh;
        if (readAsset(folder, name, mesh, asset.problem)) {
            asset.mesh = addMesh(std::move(mesh));
            meshBySymbol[Symbol(name).id()] = asset.mesh;
        }
        // A read that succeeds can still leave a problem, such as PACKED_IMAGES, so the problem is
        // reported whether or not a mesh was added.
        if (!asset.problem.empty())
            problems.push_back(AssetProblem{name, at, asset.problem});
    }
    return problems;
}

uint32_t loadedAssetMesh(Symbol name)
{
    const auto found = meshBySymbol.find(name.id());
    return found == meshBySymbol.end() ? NO_MESH : found->second;
}

std::string assetProblem(const std::string& folder, const std::string& name)
{
    if (folder == loadedFolder) {
        const auto found = loaded.find(name);
        if (found != loaded.end())
            return found->second.problem;
    }
    ComponentMesh mesh;
    std::string problem;
    readAsset(folder, name, mesh, problem);
    return problem;
}
