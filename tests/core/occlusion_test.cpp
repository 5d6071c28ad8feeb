// occluded(): how the box of the shape being rewritten meets the shapes of
// its lot made before it.
#include "engine/derivation.h"
#include "engine/occlusion.h"
#include "engine_fixtures.h"

#include <string>
#include <vector>

using Occluded = EngineTest;

namespace {

OcclusionIndex::Box boxAt(float px, float py, float pz, float sx, float sy, float sz, float ry = 0)
{
    BuildingComponent c = box(px, py, pz, sx, sy, sz);
    c.rotation[1] = ry;
    return OcclusionIndex::boxOf(c);
}

}  // namespace

// Boxes overlap when their insides meet; touching at a face, an edge or a
// corner is no overlap. A flat box's inside is its face.
TEST_F(Occluded, BoxesOverlapWhereTheirInsidesMeet)
{
    const OcclusionIndex::Box unit = boxAt(0, 0, 0, 1, 1, 1);
    const struct {
        const char* what;
        OcclusionIndex::Box other;
        bool overlaps, inside;
    } cases[] = {
        {"apart", boxAt(2, 0, 0, 1, 1, 1), false, false},
        {"sharing a face", boxAt(1, 0, 0, 1, 1, 1), false, false},
        {"sharing an edge", boxAt(1, 1, 0, 1, 1, 1), false, false},
        {"reaching in", boxAt(0.5f, 0.5f, 0.5f, 1, 1, 1), true, false},
        {"inside", boxAt(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f), true, true},
        {"the same", boxAt(0, 0, 0, 1, 1, 1), true, true},
        {"a face through the middle", boxAt(-1, 0.5f, -1, 3, 0, 3), true, false},
        {"a face inside", boxAt(0.2f, 0.5f, 0.2f, 0.5f, 0, 0.5f), true, true},
        {"a face on its side", boxAt(0, 1, 0, 1, 0, 1), false, false},
        // A cube turned 45 degrees about y, centred on the diagonal through
        // the corner (1, 1): its bounds reach past the corner both times.
        {"turned, its edge clear of the corner", boxAt(-0.5f, 0, 1.6213f, 1, 1, 1, 45), false, false},
        {"turned, the corner in it", boxAt(-0.5f, 0, 1.2678f, 1, 1, 1, 45), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OcclusionIndex::overlap(c.other, unit), c.overlaps) << c.what;
        EXPECT_EQ(OcclusionIndex::overlap(unit, c.other), c.overlaps) << c.what << ", the other way";
        EXPECT_EQ(c.overlaps && OcclusionIndex::inside(c.other, unit), c.inside) << c.what;
    }
}

// In a grammar: a shape sees the shapes made before it, its siblings
// included, but not the shapes it comes from nor those its own rule made.
// The wing's window that would open into the tower is walled up, and of
// three trees standing in each other none stays clear.
TEST_F(Occluded, ShapesSeeWhatTheirLotMadeBeforeThemButNotTheirOwnLine)
{
    Parsed p("1: lot -> [ Translate(12, 0, 0) Size(6, 4, 6) { tower } ] [ Translate(0, 0, 1) Size(14, 3, 4) { wing } ]\n"
             "   [ Translate(2, 0, 12) Size(2, 2, 2) { tree } ] [ Translate(3, 0, 12) Size(2, 2, 2) { tree } ]\n"
             "   Translate(2.5, 0.5, 12.5) Size(1, 1, 1) { tree }\n"
             "2: tower -> Texture(stone.bmp)\n"
             "3: wing -> Comp(front: facade)\n"
             "4: facade -> Repeat(X, 2) { bay }\n"
             "5: bay -> Size(1^, 1^, 0.2) { window }\n"
             "6: window : occluded() = 0 -> Texture(window.bmp)\n"
             "7: window : occluded() > 0 -> Texture(wall.bmp)\n"
             "8: tree : occluded() = 0 -> Replace(clear)\n"
             "9: tree : occluded() = 1 -> Replace(crowded)\n"
             "10: tree : occluded() = 2 -> Replace(hidden)\n"
             "end\n");
    ASSERT_EQ(p.status, PARSE_OK) << p.output;
    std::vector<std::string> walls, trees;
    int windows = 0;
    for (const BuildingComponent& c : derive(p.grammar, makeLot(0, 0, 0))) {
        windows += c.texture == "window.bmp";
        if (c.texture == "wall.bmp")
            walls.push_back("wall at " + std::to_string(c.position[0]));
        if (c.symbol != "terminal")
            trees.push_back(c.symbol.str());
    }
    // The last window, 12 to 14 along the wing, stands in the tower; the one
    // before only touches it.
    EXPECT_EQ(windows, 6);
    EXPECT_EQ(walls, std::vector<std::string>{"wall at 12.000000"});
    // Made last, the small tree is derived first: it sees its two siblings
    // and lies wholly inside the first. The second reaches into the first;
    // the first, derived last, into the second.
    EXPECT_EQ(trees, (std::vector<std::string>{"hidden", "crowded", "crowded"}));
}

// A grammar that does not ask occluded() numbers nothing; one that does
// numbers every shape it makes, and the same lot gives the same answers on
// every run of one derivation.
TEST_F(Occluded, OnlyGrammarsThatAskNumberTheirShapes)
{
    Parsed plain("1: lot -> Repeat(X, 2) { a }\nend\n");
    for (const BuildingComponent& c : derive(plain.grammar, makeLot(0, 0, 0)))
        EXPECT_EQ(c.made, 0u);
    Parsed asking("1: lot -> Repeat(X, 2) { a } Translate(1, -0.5, 0) Size(3, 1, 1) { b }\n"
                  "2: b : occluded() > 0 -> Replace(c)\nend\n");
    Derivation derivation(asking.grammar);
    const std::vector<BuildingComponent> first = derivation.run(makeLot(0, 0, 0));
    const std::vector<BuildingComponent> again = derivation.run(makeLot(0, 0, 0));
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(first[0].symbol, "c") << "b is derived first and meets the tiles made before it";
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_NE(first[k].made, 0u);
        EXPECT_EQ(first[k].made, again[k].made);
        EXPECT_EQ(first[k].symbol, again[k].symbol);
    }
}
