// Wavefront OBJ, written as the lots come: one object per lot ("o lot_I_J"
// or "o building"), in it one group per symbol ("g wall"), in each group
// the faces of each texture after its "usemtl". Faces are quads (boxes) or
// triangles (meshes, placed as the window draws them) with their
// own vertices and texture coordinates (v = 0 at the image's bottom row,
// as in GL); normals are shared where equal. The MTL file and copies of the
// texture images lie beside the OBJ, named after it. Lots' meshes and their
// vertices' lines are made on the pool's threads while earlier lots are
// written (export/obj_lot.h).
#include "export/images.h"
#include "export/lot_pipeline.h"
#include "export/mesh.h"
#include "export/obj_lot.h"
#include "export/scene_writer.h"
#include "export/staged_files.h"

#include <array>
#include <charconv>
#include <map>
#include <set>

namespace {

class ObjWriter : public SceneWriter {
public:
    explicit ObjWriter(int threads)
        : pool(threads), images(pool, false),
          lots(pool, [](const Building& building) { return makeObjLot(buildLotMesh(building, true)); },
               [this](ObjLot& lot) { writeLot(lot); })
    {
    }

    bool begin(const std::string& path, std::string& error) override
    {
        outputPath = path;
        names = std::make_unique<SideFileNames>(path);
        obj = files.open(path, error);
        if (!obj)
            return false;
        out = "# " + std::string(EXPORT_GENERATOR) + "\n" + objOriginComment(origin) + "mtllib " + names->stem() +
              ".mtl\n";
        return flush();
    }

    void addLot(Building building) override { lots.add(std::move(building)); }

    bool finish(std::string& error) override
    {
        lots.flush();
        std::FILE* mtl = files.open(folderOf(outputPath) + names->stem() + ".mtl", error);
        if (!mtl)
            return false;
        out = "# " + std::string(EXPORT_GENERATOR) + "\n";
        for (const std::string& texture : textures) {
            // White under the light and no highlight, as the window lights it.
            out += "\nnewmtl " + materials[texture] + "\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n";
            std::vector<unsigned char> image;
            if (!images.take(texture, image))
                continue;
            const std::size_t dot = texture.rfind('.');
            const std::string copy = names->forTexture(texture, dot == std::string::npos ? "" : safeName(texture.substr(dot)));
            std::FILE* file = files.open(folderOf(outputPath) + copy, error);
            if (!file)
                return false;
            writeBytes(file, image.data(), image.size());
            out += "map_Kd " + copy + "\n";
        }
        writeBytes(mtl, out.data(), out.size());
        if (!files.commit(error))
            return false;
        byteCount = files.bytes();
        return true;
    }

private:
    std::string outputPath;
    std::unique_ptr<SideFileNames> names;
    StagedFiles files;
    std::FILE* obj = nullptr;
    std::string out;                           // text not yet written
    std::string face;                          // a face's line being made
    std::vector<std::string> textures;         // one material each, in order of first use
    std::map<std::string, std::string> materials;  // texture to its material's name
    std::set<std::string> materialNames;
    std::map<std::array<float, 3>, unsigned long> normalIndex;
    unsigned long vertexCount = 0;             // v and vt lines so far (they pair up)
    TaskPool pool;                             // before what hands it tasks
    TextureFiles images;                       // read from a material's first use
    LotPipeline<ObjLot> lots;
    std::vector<unsigned long> lotNormals;     // the file's number of each of a lot's normals; 0: not yet known

    void writeLot(const ObjLot& lot)
    {
        const LotMesh& mesh = lot.mesh;
        componentCount += mesh.componentCount;
        notFiniteCount += mesh.notFinite;
        lotNormals.assign(lot.normals.size(), 0);
        out += "o " + lotName(mesh.lot) + "\n";
        std::size_t vertex = 0;
        for (const SymbolMesh& symbol : mesh.symbols) {
            if (symbol.primitives.empty())
                continue;
            out += "g " + safeName(symbol.symbol.str()) + "\n";
            for (const MeshPrimitive& primitive : symbol.primitives)
                addPrimitive(lot, primitive, vertex);
        }
        flush();
    }

    // The normal's number in the file; its "vn" line, when it is new. A
    // zero is written 0 whatever its sign: 0 and -0 are one normal, and the
    // line must not depend on which lot of the file met it first, or a
    // city's shards would write other lines than the whole city.
    unsigned long fileNormal(const std::array<float, 3>& normal)
    {
        const auto [entry, added] = normalIndex.emplace(normal, normalIndex.size() + 1);
        if (added) {
            out += "vn";
            for (float n : normal)
                appendObjNumber(out, n + 0.0f);
            out += '\n';
        }
        return entry->second;
    }

    static void appendWhole(std::string& line, unsigned long number)
    {
        char text[24];
        line.append(text, std::to_chars(text, text + sizeof text, number).ptr);
    }

    bool flush()
    {
        const bool written = writeBytes(obj, out.data(), out.size());
        out.clear();
        return written;
    }

    // The primitive's faces, whose vertices start at the lot's vertex
    // number vertex; vertex moves past them.
    void addPrimitive(const ObjLot& lot, const MeshPrimitive& primitive, std::size_t& vertex)
    {
        const std::string& texture = primitive.texture.str();
        std::string& material = materials[texture];
        if (material.empty()) {
            // The texture's safe name, kept apart from other textures' names.
            material = safeName(texture);
            for (int n = 2; !materialNames.insert(material).second; ++n)
                material = safeName(texture) + "_" + std::to_string(n);
            textures.push_back(texture);
            images.want(texture);
        }
        out += "usemtl " + material + "\n";
        const int corners = primitive.faceVertices;
        for (std::size_t f = 0; f < primitive.faceCount(); ++f) {
            face = "f";
            for (int corner = 0; corner < corners; ++corner, ++vertex) {
                const std::size_t begin = vertex == 0 ? 0 : lot.vertexEnds[vertex - 1];
                out.append(lot.vertexLines, begin, lot.vertexEnds[vertex] - begin);
                unsigned long& normal = lotNormals[lot.vertexNormals[vertex]];
                if (normal == 0)
                    normal = fileNormal(lot.normals[lot.vertexNormals[vertex]]);
                face += ' ';
                appendWhole(face, ++vertexCount);
                face += '/';
                appendWhole(face, vertexCount);
                face += '/';
                appendWhole(face, normal);
            }
            out += face;
            out += '\n';
        }
    }
};

}  // namespace

std::unique_ptr<SceneWriter> makeObjWriter(int threads)
{
    return std::make_unique<ObjWriter>(threads);
}
