// The tileset writer's pieces that the command-line test does not see
// lot by lot: which leaf a lot goes to, the names of shared images, the
// masses a parent draws, and what the writer holds while a city streams by.
#include "export/tileset.h"

#include "bench/heap_counter.h"
#include "engine/engine_state.h"
#include "tests/export/city_lots.h"
#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

TEST(TilesetTest, EveryLotOfAGridIsInOneLeaf)
{
    const struct {
        int width, height;
        long leaves;
    } grids[] = {{1, 1, 1}, {5, 3, 6}, {4, 4, 4}, {3, 7, 8}};
    for (const auto& grid : grids) {
        TilePlan plan;
        plan.gridWidth = grid.width;
        plan.gridHeight = grid.height;
        EXPECT_EQ(plan.leaves(), grid.leaves) << grid.width << "x" << grid.height;
        std::set<std::pair<int, int>> seen;
        for (long leaf = 0; leaf < plan.leaves(); ++leaf) {
            const auto lots = plan.gridLots(leaf);
            EXPECT_FALSE(lots.empty()) << "leaf " << leaf;
            for (const auto& [i, j] : lots) {
                const int lot[2] = {i, j};
                EXPECT_EQ(plan.leafOf(lot), leaf) << i << " " << j;
                EXPECT_TRUE(seen.emplace(i, j).second) << i << " " << j << " in two leaves";
            }
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(grid.width * grid.height));
    }
    TilePlan file;
    file.footprints = true;
    file.features = 17;
    const int last[2] = {16, 0}, fourth[2] = {3, 0}, fifth[2] = {4, 0};
    EXPECT_EQ(file.leaves(), 5);
    EXPECT_EQ(file.leafOf(last), 4);
    EXPECT_EQ(file.leafOf(fourth), 0);
    EXPECT_EQ(file.leafOf(fifth), 1);
}

TEST(TilesetTest, SharedImageNamesKeepTexturesApart)
{
    const struct {
        const char* texture;
        const char* file;
    } cases[] = {
        {"plaster.bmp", "plaster.bmp.png"},
        {"a b.bmp", "a_20b.bmp.png"},
        {"a_20b.bmp", "a_5f20b.bmp.png"},  // not the name of "a b.bmp"
        {"../up.bmp", ".._2fup.bmp.png"},  // no folder of its own
        {"wall-2.png", "wall-2.png.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sharedImageName(c.texture), c.file) << c.texture;
}

// A townhouse is one body that Comp took apart and a roof: its parents'
// masses are those boxes, the body textured as its walls.
TEST(TilesetTest, ParentsDrawEachTownhouseAsItsBodyAndRoof)
{
    defaultDerivationState().keepMasses = true;
    std::vector<Building> lots = cityLots("grammars/townhouse.grammar", 2, 2);
    defaultDerivationState().keepMasses = false;
    TempFolder folder;
    TilePlan plan;
    plan.gridWidth = plan.gridHeight = 2;
    std::unique_ptr<SceneWriter> writer = makeTilesetWriter(plan, TileShard(), 1);
    std::string error;
    ASSERT_TRUE(writer->begin(folder / "tileset.json", error)) << error;
    for (Building& lot : lots)
        writer->addLot(std::move(lot));
    ASSERT_TRUE(writer->finish(error)) << error;

    const nlohmann::json leaf = nlohmann::json::parse(fileText(folder / "tiles/leaf_0.json"));
    ASSERT_EQ(leaf["lots"].size(), 4u);
    for (const nlohmann::json& lot : leaf["lots"]) {
        const nlohmann::json& masses = lot["masses"];
        ASSERT_GE(masses.size(), 2u) << lot.dump();
        // position, size, rotation, shape, spans the building, texture
        EXPECT_EQ(masses[0][3], 15.0f);
        EXPECT_EQ(masses[0][5], 10.0f);
        EXPECT_EQ(masses[0][11], "plaster.bmp");
        for (std::size_t k = 1; k < masses.size(); ++k)
            EXPECT_EQ(masses[k][11], "roof.bmp") << masses[k].dump();
    }
    const nlohmann::json tileset = nlohmann::json::parse(fileText(folder / "tileset.json"));
    EXPECT_EQ(tileset["root"]["content"]["uri"], "tiles/p.glb");
    EXPECT_FALSE(fileText(folder / "tiles/p.glb").empty());
}

// The writer holds a leaf at a time: what it keeps does not grow with the
// leaves it has written.
TEST(TilesetTest, HeldMemoryDoesNotGrowWithTheLeaves)
{
    BuildingComponent box;
    box.symbol = "wall";
    box.texture = "plaster.bmp";
    box.size[0] = box.size[1] = box.size[2] = 2;
    TilePlan plan;
    plan.gridWidth = plan.gridHeight = 20;
    TempFolder folder;
    std::unique_ptr<SceneWriter> writer = makeTilesetWriter(plan, TileShard(), 1);
    std::string error;
    ASSERT_TRUE(writer->begin(folder / "tileset.json", error)) << error;
    long afterTwo = 0;
    for (long leaf = 0; leaf < plan.leaves(); ++leaf) {
        for (const auto& [i, j] : plan.gridLots(leaf)) {
            std::vector<BuildingComponent> boxes(20, box);
            for (int k = 0; k < 20; ++k)
                boxes[k].position[0] = i * 35.0f + k, boxes[k].position[2] = j * 35.0f;
            Building lot(boxes);
            lot.lot[0] = i, lot.lot[1] = j;
            writer->addLot(std::move(lot));
        }
        if (leaf == 1)
            afterTwo = static_cast<long>(heap::live());
    }
    EXPECT_LT(static_cast<long>(heap::live()) - afterTwo, 16 * 1024);
    ASSERT_TRUE(writer->finish(error)) << error;
    EXPECT_EQ(writer->components(), 400u * 20u);
}
