// Asset files as Model reads them, through the asset reader and its folder:
// the first byte picks the kind ('o' OBJ, 't' glTF, anything else binary
// glTF); for OBJ, what follows a line "#MTL" is the MTL file beside it, which
// the OBJ may name as parts.mtl. An MTL outside the folder, "../outside.mtl",
// is there to be named too.
#include "engine/asset_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A folder of its own, made once: FOLDER/assets/ holds the asset, FOLDER
// itself a material that an escaping name would reach.
const std::string& assetFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/marrowick_asset_fuzz_XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        const std::string root = name;
        const std::string assets = root + "/assets/";
        if (mkdir(assets.c_str(), 0700) != 0)
            std::abort();
        std::FILE* outside = std::fopen((root + "/outside.mtl").c_str(), "wb");
        std::fputs("newmtl skin\nmap_Kd brick.bmp\n", outside);
        std::fclose(outside);
        return assets;
    }();
    return folder;
}

void writeFile(const std::string& path, const char* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string& folder = assetFolder();
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const std::string text(bytes, size - 1);
    std::string name;
    switch (data[0]) {
    case 'o': {
        name = "a.obj";
        const std::size_t split = text.find("\n#MTL\n");
        writeFile(folder + name, text.data(), split == std::string::npos ? text.size() : split);
        const std::string mtl = split == std::string::npos ? std::string() : text.substr(split + 6);
        writeFile(folder + "parts.mtl", mtl.data(), mtl.size());
        break;
    }
    case 't':
        name = "a.gltf";
        writeFile(folder + name, text.data(), text.size());
        break;
    default:
        name = "a.glb";
        writeFile(folder + name, text.data(), text.size());
        break;
    }
    ComponentMesh mesh;
    std::string problem;
    if (readAsset(folder, name, mesh, problem)) {
        // What the drawing and the exports rely on.
        for (const MeshPart& part : mesh.parts)
            for (uint32_t index : part.indices)
                if (index >= part.vertices.size())
                    std::abort();
        if (mesh.triangleCount() == 0 || mesh.triangleCount() > assetLimits.triangles)
            std::abort();
    } else if (problem.empty() || problem.find('\n') != std::string::npos) {
        std::abort();  // a warning is one line that says why
    }
    std::remove((folder + name).c_str());
    return 0;
}
