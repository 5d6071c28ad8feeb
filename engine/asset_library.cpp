#include "engine/asset_library.h"

#include "grammar/model.h"

#include <cstring>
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

std::vector<std::pair<std::string, SourcePos>> modelAssets(const Grammar& grammar)
{
    std::vector<std::pair<std::string, SourcePos>> names;
    std::map<std::string, bool> seen;
    for (int r = 0; r < grammar.ruleCount; ++r) {
        const ActionListSet& set = *grammar.rules[r].actionLists;
        for (int l = 0; l < set.listCount; ++l)
            for (int a = 0; a < set.lists[l].actionCount; ++a) {
                const Action& action = set.lists[l].actions[a];
                if (action.ID != OP_MODEL || action.NumParams < 1)
                    continue;
                const char* word = firstName(action.params[0]);
                const std::string name(word, strnlen(word, NAME_SIZE));
                if (!name.empty() && seen.emplace(name, true).second)
                    names.emplace_back(name, action.params[0].at);
            }
    }
    return names;
}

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
        } else {
            problems.push_back(AssetProblem{name, at, asset.problem});
        }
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
