// Writing buildings to files other programs read: binary glTF (.glb), glTF
// with its buffer and images beside it (.gltf), and OBJ with its MTL and
// texture images beside it (.obj).
//
// A writer takes the buildings one lot at a time, so a caller can derive a
// large city lot by lot without holding it: begin, addLot for each building,
// finish. Each lot's mesh is made on one of the writer's threads and written
// out (or spooled) in the order the lots came, a few lots behind at most, so
// the writer does not hold the city either, and the files are the same
// whatever the number of threads. Every file is written under a temporary name and moved into place
// by finish, so a failed export leaves nothing under the names it writes.
#pragma once

#include "scene/component.h"

#include <memory>
#include <string>
#include <vector>

enum class ExportFormat { Unknown, Glb, Gltf, Obj };

// The format named by the path's extension, in any letter case.
ExportFormat exportFormatOf(const std::string& path);

// One line saying why path names no format we write.
std::string unknownFormatMessage(const std::string& path);

// Where a city on footprints (footprints/footprint_file.h) lies on the
// Earth: the origin of its metres and their projection.
struct ExportOrigin {
    bool given = false;      // false for the grid, whose files say nothing of it
    double longitude = 0;    // degrees, WGS84
    double latitude = 0;
    std::string projection;  // PROJ string: east and north metres; the file's x is east, z south
};

class SceneWriter {
public:
    virtual ~SceneWriter() = default;

    // Before begin: the files say where their origin lies, in the glTF's
    // asset.extras and a comment of the OBJ.
    void setOrigin(const ExportOrigin& where) { origin = where; }

    // Opens the output. False, with error set to one line, when it cannot.
    virtual bool begin(const std::string& path, std::string& error) = 0;

    // One building: a glTF node, an OBJ object, named after building.lot.
    // The writer keeps it until it is written: move it in.
    virtual void addLot(Building building) = 0;

    // Writes the lots not yet written and what is left (images, materials) and moves every file into
    // place. False, with error set to one line, when anything failed.
    virtual bool finish(std::string& error) = 0;

    unsigned long components() const { return componentCount; }
    unsigned long notFinite() const { return notFiniteCount; }  // components left out
    unsigned long long bytes() const { return byteCount; }  // in all files, after finish

protected:
    ExportOrigin origin;
    unsigned long componentCount = 0;
    unsigned long notFiniteCount = 0;
    unsigned long long byteCount = 0;
};

// A writer for the format that makes lots' meshes and encodes images on
// threads threads, the caller's among them; null for ExportFormat::Unknown.
// With compress, glTF's geometry is quantized and compressed
// (EXT_meshopt_compression, KHR_mesh_quantization), which readers must
// support to open the file; OBJ has no compression and ignores it.
std::unique_ptr<SceneWriter> makeSceneWriter(ExportFormat format, int threads = 1, bool compress = false);

// Whether the format can be written compressed.
inline bool compressible(ExportFormat format)
{
    return format == ExportFormat::Glb || format == ExportFormat::Gltf;
}

// The OBJ comment line of an origin, "# origin: ...\n"; empty when not given.
std::string objOriginComment(const ExportOrigin& origin);

// The buildings, all of them, to path in the format of its extension. False,
// with error set to one line, when nothing was written.
struct ExportResult {
    bool written = false;
    std::string error;             // valid when !written
    unsigned long components = 0;
    unsigned long notFinite = 0;   // components left out: not finite numbers
    unsigned long long bytes = 0;  // in all files written
};
ExportResult exportScene(const std::vector<Building>& buildings, const std::string& path, int threads = 1,
                         bool compress = false);

// Text made safe as a file name and a URI: every character but letters,
// digits, ".", "-" and "_" becomes "_".
std::string safeName(std::string text);

// Names of the files written beside an output, all starting with its safe
// stem: "city.gltf" has "city.bin" and "city_brick.png" beside it.
class SideFileNames {
public:
    explicit SideFileNames(const std::string& outputPath);

    const std::string& stem() const { return safeStem; }

    // For a texture: stem, "_", the texture's safe name without its
    // extension, then extension (with its dot). Names of different textures
    // stay apart: "_2", "_3" ... before the extension.
    std::string forTexture(const std::string& texture, const std::string& extension);

private:
    std::string safeStem;
    std::vector<std::string> taken;
};

// The writers' generator string, "Marrowick" and the version.
extern const char* const EXPORT_GENERATOR;
