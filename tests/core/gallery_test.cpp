// The gallery: buildings side by side, liked with a click, labelled at once.
#include "session/gallery.h"

#include "engine/city.h"
#include "session/learning_export.h"
#include "session/view_state.h"

#include "engine_fixtures.h"

namespace {

class GalleryTest : public EngineTest {
protected:
    std::string run(void (*command)())
    {
        ::testing::internal::CaptureStdout();
        command();
        return ::testing::internal::GetCapturedStdout();
    }
    std::string like(long index)
    {
        ::testing::internal::CaptureStdout();
        toggleLiked(index);
        return ::testing::internal::GetCapturedStdout();
    }
};

void loadTestGrammar(const char* text)
{
    const TempFile file(text);
    ::testing::internal::CaptureStdout();
    loadGrammar(file.path());
    ::testing::internal::GetCapturedStdout();
}

// One draw at the lot, so that every row of a building carries it.
const char* const ONE_DRAW = "1: lot -> Size(rand(6, 30), 10, 20) { mass }\n"
                             "2: mass -> Comp(sidefaces) { wall }\n"
                             "3: wall -> Texture(brick.bmp)\n"
                             "end\n";

}  // namespace

// Lots of a city of the gallery's size in i-major order, framed; any other
// generation takes the gallery, its marks and its framing down.
TEST_F(GalleryTest, ShowsLotsOfItsSizeUntilAnotherGeneration)
{
    gallery.width = 2;
    gallery.height = 3;
    const std::string out = run(generateGallery);
    EXPECT_EQ(out.rfind("Generating gallery...\nGenerated a gallery of 6 buildings, 6 components, in ", 0), 0u)
        << out;
    ASSERT_EQ(buildings.size(), 6u);
    for (long k = 0; k < 6; ++k) {
        EXPECT_EQ(buildings[k].lot[0], k / 3);
        EXPECT_EQ(buildings[k].lot[1], k % 3);
        EXPECT_EQ(buildings[k].components[0].position[0], cityLot(k / 3, k % 3, true).position[0]);
    }
    EXPECT_TRUE(gallery.shown);
    // The lots span x -70 to -15 and z -70 to 20: centred on them, scaled up to fill the view.
    EXPECT_FLOAT_EQ(frameCentre[0], -42.5f);
    EXPECT_FLOAT_EQ(frameCentre[2], -25);
    EXPECT_FLOAT_EQ(frameScale, 60.0f / 90);
    like(4);

    for (void (*other)() : {generateBuilding, generateCity}) {
        generateGallery();
        like(1);
        run(other);
        EXPECT_FALSE(gallery.shown);
        EXPECT_TRUE(gallery.liked.empty());
        EXPECT_EQ(frameScale, 1);
        EXPECT_EQ(frameCentre[0], 0);
        EXPECT_FALSE(toggleLiked(0));
    }
}

// Reload on Save makes again what is shown: a gallery stays a gallery, from
// the same draws.
TEST_F(GalleryTest, RegeneratesAsAGallery)
{
    loadTestGrammar(ONE_DRAW);
    run(generateGallery);
    const float width = gallery.boxes[4][3] - gallery.boxes[4][0];
    run(generateBuilding);
    seedRandom(99);
    run(regenerate);
    EXPECT_EQ(buildings.size(), 1u);
    run(generateGallery);
    seedRandom(99);
    ::testing::internal::CaptureStdout();
    regenerate();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(buildings.size(), 9u);
    EXPECT_TRUE(gallery.shown);
    EXPECT_NE(gallery.boxes[4][3] - gallery.boxes[4][0], width);
}

TEST_F(GalleryTest, LabelsLikedBuildingsGoodAndTheOthersBad)
{
    WorkingFolder scratch;
    writeText("one_draw.grammar", ONE_DRAW);
    ::testing::internal::CaptureStdout();
    loadGrammar("one_draw.grammar");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(run(labelGallery), "Not labelled: no gallery is shown; Generate Gallery (key a) first\n");
    EXPECT_FALSE(std::filesystem::exists(LEARNING_FILE));

    gallery.width = 3;
    gallery.height = 1;
    run(generateGallery);
    EXPECT_EQ(like(2), "Liked building 2 0 of the gallery\n");
    EXPECT_EQ(like(0), "Liked building 0 0 of the gallery\n");
    EXPECT_EQ(like(2), "Unliked building 2 0 of the gallery\n");
    EXPECT_EQ(like(3), "");
    EXPECT_EQ(like(-1), "");

    // No 'n' pressed: the file starts with its header, which says where the
    // attribute is drawn; then rows are appended. Each row holds the width
    // its building was drawn with.
    const size_t rows = buildings[0].components.size() * 3;
    const std::string said = "Labelled 3 buildings: 1 good, 2 bad (" + std::to_string(rows) + " rows) in out.arff\n";
    EXPECT_EQ(run(labelGallery), said);
    EXPECT_EQ(run(labelGallery), said);
    std::string expected = "@relation buildings\n@attribute att0 real\n@attribute class {+,-}\n"
                           "% att0: one_draw.grammar:1:16 rand(6, 30)\n@data\n";
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 3; ++k) {
            std::ostringstream width;
            width << gallery.boxes[k][3] - gallery.boxes[k][0];
            expected += "% building\n";
            for (size_t c = 0; c < buildings[k].components.size(); ++c)
                expected += width.str() + (k == 0 ? ",+\n" : ",-\n");
        }
    EXPECT_EQ(fileText(LEARNING_FILE), expected);
}

// Turned faces are where the building stands: a face turned half round
// about y lies on the other side of its origin.
TEST_F(GalleryTest, WorldBoxTurnsEachComponent)
{
    BuildingComponent turned = box(10, 0, 0, 20, 30, 0);
    turned.rotation[1] = 180;
    const Building building(std::vector<BuildingComponent>{box(0, 0, 0, 20, 0, 20), turned});
    const WorldBox expected = {-30, 0, 0, 20, 30, 20};
    EXPECT_EQ(worldBox(building), expected);
}

// The ray meets the nearest box; past, beside or between boxes it meets none.
TEST_F(GalleryTest, PicksTheNearestBuildingOnTheRay)
{
    const std::vector<WorldBox> list = {
        {0, 0, 0, 20, 30, 20},
        {0, 0, 35, 20, 5, 55},
        {35, 0, 0, 55, 0, 20},  // flat
    };
    struct Case {
        double origin[3], direction[3];
        long picked;
    } cases[] = {
        {{10, 100, 45}, {0, -1, 0}, 1},     // straight down onto the low one
        {{10, 2, 100}, {0, 0, -1}, 1},      // through both from the front: the near one
        {{10, 10, 100}, {0, 0, -1}, 0},     // over the low one, into the tall one
        {{10, 40, 100}, {0, -0.6, -1}, 1},  // onto the low one's top
        {{45, 10, 10}, {0, -1, 0}, 2},      // the flat one from above
        {{27, 100, 10}, {0, -1, 0}, -1},    // between lots
        {{10, 100, 10}, {0, 1, 0}, -1},     // pointing away
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickBuilding(list, c.origin, c.direction), c.picked)
            << c.origin[0] << " " << c.origin[1] << " " << c.origin[2];
}
