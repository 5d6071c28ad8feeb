#include "engine/asset_reader.h"

#include "base/input_file.h"
#include "base/quoted_text.h"
#include "engine/glb_chunks.h"
#include "engine/obj_text.h"

#include <assimp/BaseImporter.h>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/importerdesc.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

AssetLimits assetLimits;

namespace {

constexpr const char* TEXTURES = "textures/";
// Assimp's reasons run to a sentence; beyond it they repeat the file.
constexpr std::size_t ASSIMP_QUOTE_CHARS = 120;

// The real path of an existing file or folder; empty when there is none.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool isRegularFile(const std::string& path, long* bytes = nullptr)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (bytes)
        *bytes = static_cast<long>(status.st_size);
    return true;
}

// Opens only regular files of bounded size inside one folder, whatever the
// asset names: an MTL or a buffer at "../../x" or "/etc/x" is not there.
// Reading an OBJ, it hands Assimp the OBJ's checked lines, and any other file
// it opens is a material file, checked likewise however Assimp came to it (a
// "mtllib" line, or the file named like the OBJ that it falls back on).
class FolderIOSystem : public Assimp::DefaultIOSystem {
public:
    explicit FolderIOSystem(std::string folder) : folder(std::move(folder)) {}

    // The OBJ at `path` is given as `lines`; other files are material files.
    void readingObj(const std::string& path, std::string lines)
    {
        checkedLines[realPath(path)] = std::move(lines);
        materialFiles = true;
    }

    // Why a material file was refused; empty when none was.
    const std::string& materialProblem() const { return problem; }

    bool Exists(const char* file) const override { return allowed(file); }

    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        if (!mode || mode[0] != 'r' || !allowed(file))
            return nullptr;
        if (!materialFiles)
            return Assimp::DefaultIOSystem::Open(file, mode);
        const std::string real = realPath(file);
        auto checked = checkedLines.find(real);
        if (checked == checkedLines.end()) {
            const InputFile read = readInputFile(real, static_cast<size_t>(assetLimits.fileBytes));
            std::string lines = plainLines(read.text);
            std::string why;
            if (read.problem != InputProblem::None || !mtlLinesHold(lines, why)) {
                if (problem.empty())
                    problem = why.empty() ? "its material file cannot be read" : why;
                return nullptr;
            }
            checked = checkedLines.emplace(real, std::move(lines)).first;
        }
        // The lines stay in the map, unchanged, for as long as this reader.
        return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(checked->second.data()),
                                          checked->second.size());
    }

private:
    bool allowed(const char* file) const
    {
        if (!file)
            return false;
        long bytes = 0;
        if (!isRegularFile(file, &bytes) || bytes > assetLimits.fileBytes)
            return false;
        const std::string real = realPath(file);
        return !real.empty() && real.compare(0, folder.size(), folder) == 0;
    }

    std::string folder;  // real path, ending in '/'
    bool materialFiles = false;
    std::map<std::string, std::string> checkedLines;  // by real path
    std::string problem;
};

std::string lowerExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The image a material names, by its file name in textures/; empty when it
// names none there (an image inside the file, or one the program has not).
Symbol materialTexture(const aiMaterial* material)
{
    aiString path;
    if (!material
        || (material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS
            && material->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS))
        return Symbol();
    std::string file = path.C_Str();
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    if (file.empty() || file[0] == '*' || !isRegularFile(TEXTURES + file))
        return Symbol();
    return Symbol(file);
}

bool finite3(const aiVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether a mesh of the scene takes its colour from an image packed inside
// the file ("*0" as Assimp names the first), which is not drawn.
bool usesPackedImages(const aiScene& scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* source = scene.mMeshes[m];
        if (!source || source->mMaterialIndex >= scene.mNumMaterials)
            continue;
        const aiMaterial* material = scene.mMaterials[source->mMaterialIndex];
        aiString path;
        for (const aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
            if (material && material->GetTexture(type, 0, &path) == AI_SUCCESS
                && (path.C_Str()[0] == '*' || scene.GetEmbeddedTexture(path.C_Str())))
                return true;
    }
    return false;
}

// The scene's triangles as parts, one per mesh. False with the problem.
bool takeMeshes(const aiScene& scene, ComponentMesh& mesh, std::string& problem)
{
    size_t vertices = 0, triangles = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* source = scene.mMeshes[m];
        if (!source || !(source->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        vertices += source->mNumVertices;
        triangles += source->mNumFaces;
        if (vertices > assetLimits.vertices || triangles > assetLimits.triangles) {
            problem = "more than " + std::to_string(assetLimits.triangles) + " triangles or "
                + std::to_string(assetLimits.vertices) + " vertices";
            return false;
        }
        MeshPart part;
        part.texture = source->mMaterialIndex < scene.mNumMaterials
            ? materialTexture(scene.mMaterials[source->mMaterialIndex])
            : Symbol();
        part.vertices.resize(source->mNumVertices);
        for (unsigned v = 0; v < source->mNumVertices; ++v) {
            MeshVertex& out = part.vertices[v];
            const aiVector3D& p = source->mVertices[v];
            if (!finite3(p)) {
                problem = "a vertex is not a finite number";
                return false;
            }
            const aiVector3D n = source->mNormals && finite3(source->mNormals[v])
                ? source->mNormals[v].NormalizeSafe()
                : aiVector3D(0, 1, 0);
            const aiVector3D t = source->mTextureCoords[0] && finite3(source->mTextureCoords[0][v])
                ? source->mTextureCoords[0][v]
                : aiVector3D(0, 0, 0);
            out = MeshVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}};
        }
        part.indices.reserve(static_cast<size_t>(source->mNumFaces) * 3);
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            const aiFace& face = source->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside && face.mIndices[k] < source->mNumVertices;
            if (!inside) {
                problem = "a triangle refers to a vertex that is not there";
                return false;
            }
            part.indices.insert(part.indices.end(), face.mIndices, face.mIndices + 3);
        }
        if (!part.indices.empty())
            mesh.parts.push_back(std::move(part));
    }
    if (mesh.parts.empty()) {
        problem = "it holds no triangles";
        return false;
    }
    return true;
}

// Leaves the importer only the readers of one kind of file. When those refuse
// a file, Assimp would otherwise try every reader it has on the content: a
// broken .glb read as OBJ skips the OBJ checks above, and the readers of a
// hundred formats nobody meant become the program's input handling.
void keepOnlyReadersOf(Assimp::Importer& importer, const std::string& extension)
{
    for (size_t i = importer.GetImporterCount(); i-- > 0;) {
        const aiImporterDesc* info = importer.GetImporterInfo(i);
        bool reads = false;
        if (info && info->mFileExtensions) {
            const std::string list = std::string(" ") + info->mFileExtensions + " ";
            reads = list.find(" " + extension + " ") != std::string::npos;
        }
        if (reads)
            continue;
        Assimp::BaseImporter* reader = importer.GetImporter(i);
        if (importer.UnregisterLoader(reader) == AI_SUCCESS)
            delete reader;  // unregistering hands it back to us
    }
}

}  // namespace

bool readAsset(const std::string& folder, const std::string& name, ComponentMesh& mesh,
               std::string& problem)
{
    mesh = ComponentMesh();
    mesh.name = name;
    const std::string path = folder + name;
    long bytes = 0;
    if (!isRegularFile(path, &bytes)) {
        problem = NO_SUCH_ASSET;
        return false;
    }
    const std::string extension = lowerExtension(name);
    if (extension != "glb" && extension != "gltf" && extension != "obj") {
        problem = "not a .glb, .gltf or .obj file";
        return false;
    }
    if (bytes > assetLimits.fileBytes) {
        problem = "larger than " + std::to_string(assetLimits.fileBytes >> 20) + " MiB";
        return false;
    }
    std::string realFolder = realPath(folder);
    if (realFolder.empty()) {
        problem = NO_SUCH_ASSET;
        return false;
    }
    realFolder += '/';
    if (extension == "glb" && !glbChunksHold(path, problem))
        return false;
    auto folderIo = std::make_unique<FolderIOSystem>(realFolder);
    if (extension == "obj") {
        const InputFile read = readInputFile(path, static_cast<size_t>(assetLimits.fileBytes));
        if (read.problem != InputProblem::None) {
            problem = describeProblem(read, static_cast<size_t>(assetLimits.fileBytes));
            return false;
        }
        std::string lines = plainLines(read.text);
        if (!objLinesHold(lines, problem))
            return false;
        folderIo->readingObj(path, std::move(lines));
    }
    try {
        Assimp::Importer importer;
        FolderIOSystem* io = folderIo.get();
        importer.SetIOHandler(folderIo.release());  // the importer owns it from here
        keepOnlyReadersOf(importer, extension);
        // Points and lines are no surface to draw.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        const aiScene* scene = importer.ReadFile(
            path, aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType
                      | aiProcess_PreTransformVertices | aiProcess_GenNormals | aiProcess_FindInvalidData
                      | aiProcess_JoinIdenticalVertices);
        if (!io->materialProblem().empty()) {
            problem = io->materialProblem();
            return false;
        }
        if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
            // Assimp's message may quote the file's bytes.
            const std::string why = quotedText(importer.GetErrorString(), ASSIMP_QUOTE_CHARS);
            problem = "not a mesh that can be read" + (why.empty() ? std::string() : ": " + why);
            return false;
        }
        if (!takeMeshes(*scene, mesh, problem))
            return false;
        if (usesPackedImages(*scene))
            problem = PACKED_IMAGES;
    } catch (const std::exception& e) {
        problem = "not a mesh that can be read: " + quotedText(e.what(), ASSIMP_QUOTE_CHARS);
        return false;
    }
    mesh.finish();
    return true;
}
