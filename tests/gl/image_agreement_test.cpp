// The grammar check, the window's drawing and the export take and refuse the
// same texture images for the same reason: an image the window draws
// untextured is warned about by the check and left out of the exported files,
// and an ordinary image is drawn, embedded and passes the check.
#include "export/scene_writer.h"
#include "grammar/check.h"
#include "grammar/scanner.h"
#include "render/texture_cache.h"

#include "tests/gl/gl_context.h"
#include "tests/temp_file.h"
#include "tests/test_grammar.h"

#include <FreeImagePlus.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void writeImage(const std::string& path, int width, int height, int bitsPerPixel)
{
    fipImage image(FIT_BITMAP, width, height, bitsPerPixel);
    ASSERT_TRUE(image.save(path.c_str())) << path;
}

// The check's warning about the texture of `lot -> Texture(NAME)`, "" for none.
std::string checkWarning(const std::string& name)
{
    Parsed parsed("1: lot -> Texture(" + name + ")\nend\n");
    CheckOptions options;
    options.imageProblem = imageProblem;
    std::string found;
    for (const GrammarWarning& w : checkGrammar(parsed.grammar, options))
        if (w.kind == WarningKind::UnreadableTexture || w.kind == WarningKind::MissingTexture)
            found += w.message;
    return found;
}

// The width of the level-0 image of the texture the window draws with; 0 when
// GL holds no image, which it draws as if texturing were off.
GLint drawnWidth(const std::string& name)
{
    glBindTexture(GL_TEXTURE_2D, getTexture(name)->texture);
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Exported {
    std::string console;
    tinygltf::Model model;   // the .glb as a reader loads it
    bool loaded = false;
    std::string mtl;         // the .obj's material file
    bool objImageWritten = false;
};

// One box with the texture, written as .glb and as .obj.
Exported exportBox(const std::string& name)
{
    BuildingComponent box;
    box.symbol = box.texturedSymbol = "wall";
    box.texture = name;
    box.size[0] = box.size[1] = box.size[2] = 1;
    const std::vector<Building> scene{Building({box})};

    Exported out;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(exportScene(scene, "box.glb").written);
    EXPECT_TRUE(exportScene(scene, "box.obj").written);
    out.console = testing::internal::GetCapturedStdout();

    tinygltf::TinyGLTF gltf;
    std::string error, warning;
    out.loaded = gltf.LoadBinaryFromFile(&out.model, &error, &warning, "box.glb");
    EXPECT_TRUE(out.loaded) << error;
    out.mtl = fileText("box.mtl");
    out.objImageWritten = fs::exists("box_" + name);
    return out;
}

}  // namespace

TEST(ImageAgreement, CheckDrawingAndExportTakeAndRefuseTheSameImages)
{
    REQUIRE_GL_CONTEXT();
    WorkingFolder folder;
    fs::create_directory("textures");

    struct Case {
        const char* name;
        int width, height, bitsPerPixel;
        const char* problem;  // the decoder's reason; "" for an image all three take
    };
    const Case cases[] = {
        {"plain.bmp", 16, 8, 24, ""},
        {"glass.png", 4, 4, 32, ""},
        // GL would take it (Mesa allows 16384 a side); the decoder's limit refuses it.
        {"long.bmp", MAX_IMAGE_SIDE + 8, 2, 24, "it is 8200 x 2 pixels, more than 8192 on a side"},
        {"grey.bmp", 4, 4, 8, "it has 8 bits a pixel, not 24 or 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeImage("textures/" + std::string(c.name), c.width, c.height, c.bitsPerPixel);
        const bool taken = std::string(c.problem).empty();

        EXPECT_EQ(checkWarning(c.name),
                  taken ? "" : "texture " + std::filesystem::absolute("textures/").string() + c.name + " cannot be read as an image (" +
                                   c.problem + "): the shape is drawn untextured");

        testing::internal::CaptureStdout();
        EXPECT_EQ(drawnWidth(c.name), taken ? c.width : 0);
        const std::string drawing = testing::internal::GetCapturedStdout();
        const std::string notLoaded = "Texture not loaded: textures/" + std::string(c.name) + ": " + c.problem + "\n";
        EXPECT_EQ(drawing, taken ? "" : notLoaded);

        // The export says so as the window does, once for each file, and
        // writes a plain white material into files that stay whole.
        const Exported exported = exportBox(c.name);
        EXPECT_EQ(occurrences(exported.console, "Texture not loaded"), taken ? 0 : 2) << exported.console;
        EXPECT_EQ(occurrences(exported.console, notLoaded), taken ? 0 : 2) << exported.console;
        ASSERT_TRUE(exported.loaded);
        ASSERT_EQ(exported.model.materials.size(), 1u);
        const tinygltf::Material& material = exported.model.materials[0];
        EXPECT_EQ(material.name, c.name);
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorTexture.index, taken ? 0 : -1);
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1}));
        ASSERT_EQ(exported.model.images.size(), taken ? 1u : 0u);
        if (taken)
            EXPECT_EQ(exported.model.images[0].width, c.width) << "the embedded PNG decodes";
        EXPECT_EQ(exported.mtl.find("map_Kd") != std::string::npos, taken) << exported.mtl;
        EXPECT_EQ(exported.objImageWritten, taken);
    }
}
