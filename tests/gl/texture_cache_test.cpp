/*
 * Tests the texture cache's getTexture and decodeImageFile against small images that FreeImage
 * writes into each test's temporary working folder. getTexture takes a name relative to textures/,
 * and on refusal prints one "Texture not loaded" line to stdout, which the tests capture and
 * compare exactly. A refused name is still cached with width 0 and a texture that has no level-0
 * image, and bottomLeftTexel reads back level 0 to tell the two outcomes apart. The last two tests
 * check decodeImageFile directly: the row layout it keeps, and the depth and size of the shipped
 * textures.
 */
#include "render/texture_cache.h"

#include "tests/gl/gl_context.h"
#include "tests/temp_file.h"

#include <FreeImagePlus.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Plain ints rather than bytes, so bottomLeftTexel can return -1 in every channel when there is no
// image.
struct Rgba {
    int r, g, b, a;
};

// Writes a width x height image filled with one colour; 8 bits per pixel gives
// a palette image of grey levels.
void writeImage(const fs::path& path, int bitsPerPixel, Rgba colour, int width = 4,
                int height = 4)
{
    fs::create_directories(path.parent_path());
    fipImage image(FIT_BITMAP, width, height, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // An 8-bit image ignores the colour argument: every pixel takes palette index 0.
            if (bitsPerPixel == 8) {
                BYTE index = 0;
                image.setPixelIndex(x, y, &index);
            } else {
                // RGBQUAD stores blue first, so the channels are given in b, g, r, a order.
                RGBQUAD pixel = {BYTE(colour.b), BYTE(colour.g), BYTE(colour.r), BYTE(colour.a)};
                image.setPixelColor(x, y, &pixel);
            }
        }
    }
    // ASSERT_TRUE in a void helper records the failure and returns from the helper only; the
    // calling test goes on.
    ASSERT_TRUE(image.save(path.c_str())) << path;
}

// The level-0 texel at the bottom left of a texture, and the level's width.
Rgba bottomLeftTexel(GLuint texture, GLint* levelWidth)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint height = 0;
    // A texture with no level-0 image reports width 0, which the check below uses so that
    // glGetTexImage is never called on an empty buffer.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, levelWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (*levelWidth == 0)
        return {-1, -1, -1, -1};
    std::vector<unsigned char> texels(size_t(*levelWidth) * height * 4);
    // Packs rows without padding, so a buffer of width * height * 4 bytes holds the whole level.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The first four bytes are texel 0 of GL's row 0, the bottom row as uploaded.
    return {texels[0], texels[1], texels[2], texels[3]};
}

// Runs each test in a fresh working directory with its own textures/ folder;
// the cache is process-wide, so every test uses names of its own.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        // The folder member is built before SetUp runs, so this creates textures/ inside the fresh
        // working directory.
        fs::create_directory("textures");
    }
    WorkingFolder folder;
    // Binds to folder's path, so folder must stay declared above dir and be initialised first.
    const fs::path& dir = folder.path();
};

}  // namespace

TEST_F(TextureCacheTest, LoadsTwentyFourAndThirtyTwoBitImagesButNoOtherDepth)
{
    struct Case {
        const char* file;
        int bitsPerPixel;
        Rgba colour;
        bool uploaded;
    };
    const Case cases[] = {
        {"rgb24.bmp", 24, {200, 100, 50, 255}, true},
        {"rgba32.png", 32, {10, 220, 130, 77}, true},
        {"palette8.bmp", 8, {0, 0, 0, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An 8 x 4 image has unequal sides, so a swapped width and height would fail the checks
        // below.
        writeImage(dir / "textures" / c.file, c.bitsPerPixel, c.colour, 8, 4);
        testing::internal::CaptureStdout();
        OGLTexture* texture = getTexture(c.file);
        const std::string console = testing::internal::GetCapturedStdout();

        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->name, std::string("textures/") + c.file);
        EXPECT_EQ(texture->width, 8);
        EXPECT_EQ(texture->height, 4);
        // A refused image still gets a GL texture name; only its level 0 is left empty.
        EXPECT_NE(texture->texture, 0u);
        GLint levelWidth = 0;
        const Rgba texel = bottomLeftTexel(texture->texture, &levelWidth);
        if (c.uploaded) {
            EXPECT_EQ(console, "");
            EXPECT_EQ(levelWidth, 8);
            EXPECT_EQ(texel.r, c.colour.r);
            EXPECT_EQ(texel.g, c.colour.g);
            EXPECT_EQ(texel.b, c.colour.b);
            EXPECT_EQ(texel.a, c.colour.a);
        } else {
            EXPECT_EQ(console, std::string("Texture not loaded: textures/") + c.file +
                                   ": it has 8 bits a pixel, not 24 or 32\n");
            EXPECT_EQ(levelWidth, 0);
        }
        // The texture is still bound from bottomLeftTexel, so these queries read its parameters;
        // they are expected set even when the upload was refused.
        GLint wrap = 0, minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(wrap, GL_REPEAT);
        EXPECT_EQ(minFilter, GL_LINEAR);
    }
}

TEST_F(TextureCacheTest, MissingFileIsCachedEmptyAndReportedOnce)
{
    // Starts with the bitmap signature but holds no valid header or pixels.
    std::ofstream(dir / "textures" / "garbage.bmp") << "BM but no bitmap after all";
    testing::internal::CaptureStdout();
    // dor.bmp does not exist yet, so this call fails and caches the empty entry.
    OGLTexture* first = getTexture("dor.bmp");
    // Appearing later does not matter: the name is not tried again.
    writeImage(dir / "textures" / "dor.bmp", 24, {1, 2, 3, 255});
    OGLTexture* second = getTexture("dor.bmp");
    OGLTexture* garbage = getTexture("garbage.bmp");
    // A second request for a failed name prints nothing, which is why the expected output has
    // exactly two lines.
    getTexture("garbage.bmp");
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(console, "Texture not loaded: textures/dor.bmp\n"
                       "Texture not loaded: textures/garbage.bmp: it is cut short or damaged\n");
    EXPECT_EQ(garbage->width, 0);
    EXPECT_EQ(first, second);
    // The cache is keyed by the name as given, without the textures/ prefix.
    EXPECT_EQ(textureCache.count("dor.bmp"), 1u);
    EXPECT_EQ(first->width, 0);
    EXPECT_EQ(first->height, 0);
    GLint levelWidth = -1;
    bottomLeftTexel(first->texture, &levelWidth);
    EXPECT_EQ(levelWidth, 0);
}

namespace {

// A bitmap header claiming width x height pixels of 24 bits, and no pixels.
std::string bitmapHeader(int32_t width, int32_t height)
{
    // Fifty-four bytes: a 14-byte file header and a 40-byte info header, with little-endian fields
    // filled by put32.
    std::string bytes(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file size and the pixel-data offset are both 54, so the header claims its pixels start
    // exactly where the file ends.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bytes[26] = 1;   // planes
    bytes[28] = 24;  // bits per pixel
    return bytes;
}

}  // namespace

TEST_F(TextureCacheTest, BrokenFilesGiveOneLineAndTheUntexturedLook)
{
    const fs::path textures = dir / "textures";
    writeImage(textures / "whole.bmp", 24, {1, 2, 3, 255}, 64, 64);
    const std::string whole = fileText(textures / "whole.bmp");
    // One pixel over the side limit; the expected message below names 8193 x 1.
    writeImage(textures / "wide.png", 24, {1, 2, 3, 255}, MAX_IMAGE_SIDE + 1, 1);
    writeImage(textures / "whole.jpg", 24, {1, 2, 3, 255}, 64, 64);
    const std::string jpeg = fileText(textures / "whole.jpg");

    struct Case {
        const char* file;
        std::string bytes;  // the file's content, where the case writes one
        const char* problem;
    };
    const Case cases[] = {
        {"empty.bmp", "", "it is empty"},
        {"words.png", "a texture, honestly", "it is not an image"},
        {"halved.bmp", whole.substr(0, whole.size() / 2), "it is cut short or damaged"},
        {"halved.jpg", jpeg.substr(0, jpeg.size() / 2), "it is cut short or damaged"},
        {"huge.bmp", bitmapHeader(100000, 100000), "it is 100000 x 100000 pixels, more than 8192 on a side"},
        {"wide.png", "", "it is 8193 x 1 pixels, more than 8192 on a side"},
        {"folder.bmp", "", "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // wide.png was written before the loop; the folder case makes a directory with an image's
        // name; every other case writes its bytes.
        if (std::string(c.file) == "folder.bmp")
            fs::create_directory(textures / c.file);
        else if (std::string(c.file) != "wide.png")
            writeText(textures / c.file, c.bytes);
        testing::internal::CaptureStdout();
        OGLTexture* texture = getTexture(c.file);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Texture not loaded: textures/") + c.file + ": " + c.problem + "\n");
        EXPECT_EQ(texture->width, 0);
        GLint levelWidth = -1;
        bottomLeftTexel(texture->texture, &levelWidth);
        EXPECT_EQ(levelWidth, 0);
    }
    // The whole files load, so it is the damage that is refused.
    for (const char* file : {"whole.bmp", "whole.jpg"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(getTexture(file)->width, 64) << file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << file;
    }
}

TEST_F(TextureCacheTest, NamesAreKeptAsGivenWithCaseAndSubfolders)
{
    writeImage(dir / "textures" / "Slate.bmp", 24, {255, 0, 0, 255});
    writeImage(dir / "textures" / "slate.bmp", 24, {0, 0, 255, 255});
    writeImage(dir / "textures" / "walls" / "slate.bmp", 24, {0, 255, 0, 255});

    OGLTexture* upper = getTexture("Slate.bmp");
    OGLTexture* lower = getTexture("slate.bmp");
    OGLTexture* nested = getTexture("walls/slate.bmp");
    EXPECT_EQ(upper->name, "textures/Slate.bmp");
    EXPECT_EQ(lower->name, "textures/slate.bmp");
    EXPECT_EQ(nested->name, "textures/walls/slate.bmp");
    // Names differing only in case are distinct cache entries with distinct textures.
    EXPECT_NE(upper->texture, lower->texture);

    GLint levelWidth = 0;
    EXPECT_EQ(bottomLeftTexel(upper->texture, &levelWidth).r, 255);
    EXPECT_EQ(bottomLeftTexel(lower->texture, &levelWidth).b, 255);
    EXPECT_EQ(bottomLeftTexel(nested->texture, &levelWidth).g, 255);
    EXPECT_EQ(getTexture("walls/slate.bmp"), nested);
}

TEST(DecodedImage, KeepsFreeImageRowsBottomFirstAndPadded)
{
    const TempFolder folder;
    const fs::path file = folder.path() / "stripe.bmp";
    // Three pixels wide: 9 bytes of colour per row, padded to 12.
    fipImage image(FIT_BITMAP, 3, 2, 24);
    RGBQUAD bottom = {10, 20, 30, 0}, top = {40, 50, 60, 0};
    for (int x = 0; x < 3; ++x) {
        image.setPixelColor(x, 0, &bottom);  // FreeImage's row 0 is the bottom row
        image.setPixelColor(x, 1, &top);
    }
    ASSERT_TRUE(image.save(file.c_str()));

    const DecodedImage decoded = decodeImageFile(file.string());
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.bitsPerPixel, 24);
    EXPECT_TRUE(decoded.drawable());
    ASSERT_EQ(decoded.bits.size(), 24u);
    // The bytes come out in RGBQUAD field order as stored, and row 1 starts at offset 12, after
    // the padding.
    EXPECT_EQ(std::vector<int>(decoded.bits.begin(), decoded.bits.begin() + 3),
              (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(std::vector<int>(decoded.bits.begin() + 12, decoded.bits.begin() + 15),
              (std::vector<int>{40, 50, 60}));

    // A missing file does not throw; it gives a zero depth and an image that is not drawable.
    const DecodedImage missing = decodeImageFile(folder / "none.bmp");
    EXPECT_EQ(missing.bitsPerPixel, 0);
    EXPECT_FALSE(missing.drawable());
}

TEST(ShippedTextures, AreTwentyFourBitImages)
{
    for (const char* name : {"brick.bmp", "door.bmp", "window.bmp", "roof.bmp", "plaster.bmp",
                             "stone.bmp"}) {
        SCOPED_TRACE(name);
        // Reads from the source tree rather than the working folder, and needs no GL context
        // because it only decodes.
        const DecodedImage image = decodeImageFile(std::string(SOURCE_DIR "/textures/") + name);
        EXPECT_EQ(image.bitsPerPixel, 24);
        EXPECT_EQ(image.width, 256);
        EXPECT_EQ(image.height, 256);
    }
}
