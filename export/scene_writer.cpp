/*
 * Picks a writer by the output path's extension and drives it over a whole city. exportScene asks
 * exportFormatOf for the format and makeSceneWriter for the writer, then calls begin, addLot for
 * each building and finish in that order, and copies the writer's counts into its result. An
 * unknown extension gets no writer, and unknownFormatMessage gives the line that says so. The
 * naming helpers for files beside an output live here too: SideFileNames keeps every texture file
 * name it has handed out, so a later texture never gets a name already given.
 */
#include "export/scene_writer.h"

#include "export/staged_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::unique_ptr<SceneWriter> makeGltfWriter(bool binary, bool compress, int threads);
std::unique_ptr<SceneWriter> makeObjWriter(int threads);

const char* const EXPORT_GENERATOR = "Marrowick " MARROWICK_VERSION;

namespace {

std::string lowerExtension(const std::string& path)
{
    // Only the name after the last slash is searched, so a dot in a folder, as in "out.d/city",
    // gives no extension.
    const std::string name = path.substr(folderOf(path).size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return "";
    // The extension keeps its dot: "City.GLB" gives ".glb".
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

ExportFormat exportFormatOf(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".glb")
        return ExportFormat::Glb;
    if (extension == ".gltf")
        return ExportFormat::Gltf;
    if (extension == ".obj")
        return ExportFormat::Obj;
    return ExportFormat::Unknown;
}

std::string unknownFormatMessage(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    // For "city" the line says "no extension"; for "city.fbx" it says "unknown format .fbx".
    return "cannot write " + path + ": " +
           (extension.empty() ? std::string("no extension") : "unknown format " + extension) +
           " (use .glb, .gltf or .obj)";
}

std::unique_ptr<SceneWriter> makeSceneWriter(ExportFormat format, int threads, bool compress)
{
    switch (format) {
    case ExportFormat::Glb: return makeGltfWriter(true, compress, threads);
    case ExportFormat::Gltf: return makeGltfWriter(false, compress, threads);
    case ExportFormat::Obj: return makeObjWriter(threads);
    // Unknown falls through to null, which exportScene reports with unknownFormatMessage.
    case ExportFormat::Unknown: break;
    }
    return nullptr;
}

ExportResult exportScene(const std::vector<Building>& buildings, const std::string& path, int threads,
                         bool compress)
{
    ExportResult result;
    std::unique_ptr<SceneWriter> writer = makeSceneWriter(exportFormatOf(path), threads, compress);
    if (!writer) {
        result.error = unknownFormatMessage(path);
        return result;
    }
    // When begin fails, written stays false, error holds begin's line and no lot is added.
    if (!writer->begin(path, result.error))
        return result;
    // addLot takes its building by value, so each const element is copied in.
    for (const Building& building : buildings)
        writer->addLot(building);
    result.written = writer->finish(result.error);
    // The counts are taken even when finish failed.
    result.components = writer->components();
    result.notFinite = writer->notFinite();
    result.bytes = writer->bytes();
    return result;
}

std::string objOriginComment(const ExportOrigin& origin)
{
    if (!origin.given)
        return "";
    char line[120];
    std::snprintf(line, sizeof line, "# origin: longitude %.7f, latitude %.7f (WGS84); x east, y up, z south, in metres of ",
                  origin.longitude, origin.latitude);
    return line + origin.projection + "\n";
}

std::string safeName(std::string text)
{
    // Spaces and slashes become "_" as well: "my city/a" gives "my_city_a".
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    return text;
}

SideFileNames::SideFileNames(const std::string& outputPath)
    : safeStem(safeName(stemOf(outputPath)))
{
}

std::string SideFileNames::forTexture(const std::string& texture, const std::string& extension)
{
    // When there is no dot, rfind gives npos and substr takes the whole text, so "brick" and
    // "brick.png" both give "brick".
    const std::string base = safeName(texture.substr(0, texture.rfind('.')));
    std::string name = safeStem + "_" + base + extension;
    // Each candidate is checked against every name handed out so far: for stem "city" and ".png",
    // a second texture "brick.jpg" gets "city_brick_2.png" and a third gets "city_brick_3.png".
    for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
        name = safeStem + "_" + base + "_" + std::to_string(n) + extension;
    taken.push_back(name);
    return name;
}
