// Lots written on 1 to 4 threads: the pipeline writes them in the order
// given, on the thread that gives them, however their preparing ends; and
// every file each format writes (the .glb, the .gltf with its .bin and
// images, the .obj with its .mtl and image copies) holds the same bytes, and
// the console the same lines, whatever the number of threads that made the
// lots' meshes and encoded the images; and the same bytes as earlier
// releases wrote.
#include "export/lot_pipeline.h"
#include "export/scene_writer.h"

#include "tests/export/city_lots.h"
#include "tests/temp_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LotPipeline, WritesInTheOrderGivenOnTheGiversThread)
{
    for (int threads = 1; threads <= 4; ++threads) {
        TaskPool pool(threads);
        std::atomic<bool> secondWritten{false};
        std::vector<int> order;
        bool elsewhere = false;
        const std::thread::id owner = std::this_thread::get_id();
        LotPipeline<int> lots(
            pool,
            [&](const Building& building) {
                // The first lot is still being prepared when the second is
                // ready, for a while or until the second is written.
                if (building.lot[0] == 0 && threads > 1)
                    for (int wait = 0; wait < 100 && !secondWritten; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return building.lot[0];
            },
            [&](int& lot) {
                elsewhere = elsewhere || std::this_thread::get_id() != owner;
                secondWritten = secondWritten || lot == 1;
                order.push_back(lot);
            });
        std::vector<int> given;
        for (int lot = 0; lot < 12; ++lot) {
            Building building({});
            building.lot[0] = lot;
            lots.add(std::move(building));
            given.push_back(lot);
        }
        lots.flush();
        EXPECT_EQ(order, given) << threads << " threads";
        EXPECT_FALSE(elsewhere) << threads << " threads";
    }
}

// Lots 3 by 2 of a sample grammar's city, two small lots whose textures are
// not there after the first: they are made long before it, and the console
// lines of the missing textures must keep their order.
std::vector<Building> city(const std::string& grammar)
{
    std::vector<Building> lots = cityLots(grammar, 3, 2);
    for (const char* texture : {"not_there.bmp", "nor_here.bmp"}) {
        BuildingComponent unseen;
        unseen.symbol = "shed";
        unseen.texture = texture;
        unseen.size[0] = unseen.size[1] = unseen.size[2] = 2;
        lots.insert(lots.begin() + 1, Building({unseen}));
    }
    return lots;
}

// Each file of the folder, by name, and what the export printed.
struct Written {
    std::map<std::string, std::string> files;
    std::string console;
};

Written write(const std::vector<Building>& scene, const std::string& name, int threads, bool compress = false)
{
    TempFolder folder;
    testing::internal::CaptureStdout();
    const ExportResult result = exportScene(scene, folder / name, threads, compress);
    Written written;
    written.console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.written) << result.error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        written.files[entry.path().filename().string()] = fileText(entry.path().string());
    return written;
}

TEST(ExportThreads, EveryThreadCountWritesTheSameBytes)
{
    // The townhouse's many textures; the village's meshes from assets/.
    for (const char* grammar : {"grammars/townhouse.grammar", "grammars/village.grammar"}) {
        const std::vector<Building> scene = city(grammar);
        // Compressed, each lot's views are encoded on the thread that made its mesh.
        const std::pair<const char*, bool> files[] = {
            {"city.glb", false}, {"city.gltf", false}, {"city.obj", false}, {"city.glb", true}};
        for (const auto& [name, compress] : files) {
            const Written one = write(scene, name, 1, compress);
            EXPECT_NE(one.console.find("Texture not loaded: textures/nor_here.bmp\n"
                                       "Texture not loaded: textures/not_there.bmp\n"),
                      std::string::npos);
            for (int threads = 2; threads <= 4; ++threads) {
                const Written several = write(scene, name, threads, compress);
                EXPECT_EQ(several.console, one.console) << grammar << " " << name << ", " << threads << " threads";
                ASSERT_EQ(several.files.size(), one.files.size()) << grammar << " " << name;
                for (const auto& [file, bytes] : one.files) {
                    const auto found = several.files.find(file);
                    ASSERT_NE(found, several.files.end()) << file;
                    EXPECT_TRUE(found->second == bytes)
                        << grammar << " " << file << " differs on " << threads << " threads";
                }
            }
        }
    }
}

// FNV-1a: a digest of the bytes that is the same in every build.
uint64_t bytesDigest(const std::string& bytes)
{
    uint64_t digest = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes)
        digest = (digest ^ byte) * 0x100000001b3ull;
    return digest;
}

// How the files are made (on threads, in pieces) does not change what they
// hold: the bytes of earlier releases, pinned, but for the version in the
// generator's name. Images are left out (their PNG bytes are the encoder
// library's): of the .glb, the text of its JSON chunk. The village's were
// pinned again when a split whose fixed parts overrun its tile came to be
// scaled to fit (its windows in the narrow last tile of a row no longer
// stick out past the wall), and its OBJ again when a normal of 0 came to be
// written as 0 whatever its sign.
TEST(ExportThreads, FilesKeepTheBytesOfEarlierReleases)
{
    struct Pinned {
        const char* grammar;
        const char* name;  // written
        const char* file;  // digested
        uint64_t digest;
    };
    const Pinned pinned[] = {
        {"grammars/townhouse.grammar", "city.glb", "city.glb", 0xf95cb93d65126256ull},
        {"grammars/townhouse.grammar", "city.gltf", "city.gltf", 0xb1b99388c073bd1cull},
        {"grammars/townhouse.grammar", "city.gltf", "city.bin", 0x8d082b6b566b85a3ull},
        {"grammars/townhouse.grammar", "city.obj", "city.obj", 0xf71eb2ae13c246f8ull},
        {"grammars/townhouse.grammar", "city.obj", "city.mtl", 0x3dae320b332a9379ull},
        {"grammars/village.grammar", "city.glb", "city.glb", 0x18b4fcef570a1ab0ull},
        {"grammars/village.grammar", "city.gltf", "city.gltf", 0xbcd495eac9ce4e56ull},
        {"grammars/village.grammar", "city.gltf", "city.bin", 0xa7740e1098108a8eull},
        {"grammars/village.grammar", "city.obj", "city.obj", 0x297d922566d6825full},
    };
    for (const Pinned& pin : pinned) {
        const Written written = write(city(pin.grammar), pin.name, 2);
        const auto found = written.files.find(pin.file);
        ASSERT_NE(found, written.files.end()) << pin.file;
        std::string bytes = found->second;
        if (std::string(pin.file) == "city.glb") {
            ASSERT_GE(bytes.size(), 20u);
            const uint32_t jsonLength = static_cast<unsigned char>(bytes[12]) |
                                        static_cast<unsigned char>(bytes[13]) << 8 |
                                        static_cast<unsigned char>(bytes[14]) << 16 |
                                        static_cast<uint32_t>(static_cast<unsigned char>(bytes[15])) << 24;
            bytes = bytes.substr(20, jsonLength);
        }
        const std::string generator = EXPORT_GENERATOR;
        for (std::size_t at = bytes.find(generator); at != std::string::npos; at = bytes.find(generator, at))
            bytes.replace(at, generator.size(), "GENERATOR");
        EXPECT_EQ(bytesDigest(bytes), pin.digest) << pin.grammar << " " << pin.file << " 0x" << std::hex
                                                 << bytesDigest(bytes);
    }
}

}  // namespace
