/*
 * Checks applyAction one operation at a time, on actions and boxes built by hand or parsed from
 * one-line grammars, by what each pushes and what it changes in place. The run helper points
 * currentComponent at the box, applies the action, and returns the pushed components. expectParts
 * then compares each part's symbol, and its position and size along one axis, in push order.
 * Several tests also read global state the operations write: ScopeVariables, scopeStack,
 * derivationLimits and the operation fault counts.
 */
#include "engine/operations.h"

#include "scene/component_frame.h"
#include "engine/derivation.h"
#include "engine/expression.h"
#include "engine_fixtures.h"

#include <cmath>
#include <vector>

using OperationsTest = EngineTest;

namespace {

// One expected part of a split: its symbol, and its position and size on the axis under test only;
// the other two axes go unchecked.
struct Part {
    const char* symbol;
    float position;  // along the split axis
    float size;
};

// currentComponent is set to the box before the action runs; the Size test later checks it still
// points there afterwards. Changes made in place stay in comp, and only pushed components come
// back.
std::vector<BuildingComponent> run(const Action& a, BuildingComponent& comp)
{
    std::vector<BuildingComponent> active;
    currentComponent = &comp;
    applyAction(a, comp, active);
    return active;
}

// The ASSERT on the count returns from this helper alone, so pushed[i] below is never read past
// its end; the calling test carries on with its next case.
void expectParts(const std::vector<BuildingComponent>& pushed, int axis,
                 std::initializer_list<Part> parts, const char* what)
{
    ASSERT_EQ(pushed.size(), parts.size()) << what;
    int i = 0;
    for (const Part& p : parts) {
        EXPECT_EQ(pushed[i].symbol, p.symbol) << what << " part " << i;
        EXPECT_FLOAT_EQ(pushed[i].position[axis], p.position) << what << " part " << i;
        EXPECT_FLOAT_EQ(pushed[i].size[axis], p.size) << what << " part " << i;
        ++i;
    }
}

}  // namespace

TEST_F(OperationsTest, SubdivSplitsAlongTheAxisInOrder)
{
    // Worked sizes: "Y 2, 1^, 1^ of 10" leaves 8 for two equal relative parts, 4 each, starting at
    // y 5, so at 5, 7 and 11. Absolute sizes of 6 and 6 on 10 are scaled by 10/12 to 5 each, and
    // the relative part gets 0. Fixed parts of 0.4, 0.8 and 0.4 on 1.2 are scaled by 0.75 to 0.3,
    // 0.6 and 0.3. A part named empty takes its room but is not pushed.
    struct Case {
        const char* what;
        Action a;
        BuildingComponent comp;
        int axis;
        std::initializer_list<Part> parts;
    } cases[] = {
        {"Y 2, 1^, 1^ of 10",
         action(OP_SUBDIV, {name("Y"), value(2), expr({rel(1)}), expr({rel(1)})},
                {"A", "B", "C"}),
         box(0, 5, 0, 4, 10, 4), 1, {{"A", 5, 2}, {"B", 7, 4}, {"C", 11, 4}}},
        {"X 3, 3 of 10 leaves 4 empty",
         action(OP_SUBDIV, {name("X"), value(3), value(3)}, {"A", "B"}),
         box(1, 0, 0, 10, 2, 2), 0, {{"A", 1, 3}, {"B", 4, 3}}},
        {"empty parts make a gap",
         action(OP_SUBDIV, {name("Z"), expr({rel(1)}), value(2), expr({rel(1)})},
                {"A", "empty", "C"}),
         box(0, 0, 0, 2, 2, 10), 2, {{"A", 0, 4}, {"C", 6, 4}}},
        {"unknown axis falls back to X",
         action(OP_SUBDIV, {name("W"), expr({rel(1)}), expr({rel(3)})}, {"A", "B"}),
         box(0, 0, 0, 8, 1, 1), 0, {{"A", 0, 2}, {"B", 2, 6}}},
        {"absolute sizes over the extent are scaled to fit, the relative part empty",
         action(OP_SUBDIV, {name("X"), value(6), expr({rel(1)}), value(6)}, {"A", "B", "C"}),
         box(0, 0, 0, 10, 1, 1), 0, {{"A", 0, 5}, {"B", 5, 0}, {"C", 5, 5}}},
        {"a tile narrower than its fixed parts",
         action(OP_SUBDIV, {name("X"), expr({rel(1)}), value(0.4f), value(0.8f), value(0.4f), expr({rel(1)})},
                {"A", "B", "C", "D", "E"}),
         box(2, 0, 0, 1.2f, 1, 1), 0, {{"A", 2, 0}, {"B", 2, 0.3f}, {"C", 2.3f, 0.6f}, {"D", 2.9f, 0.3f}, {"E", 3.2f, 0}}},
        {"absolute sizes alone over the extent are scaled to fit",
         action(OP_SUBDIV, {name("Y"), value(12), value(4)}, {"A", "B"}),
         box(0, 0, 0, 1, 8, 1), 1, {{"A", 0, 6}, {"B", 6, 2}}},
        {"a negative size counts as 0",
         action(OP_SUBDIV, {name("X"), value(-2), expr({rel(1)})}, {"A", "B"}),
         box(0, 0, 0, 10, 1, 1), 0, {{"A", 0, 0}, {"B", 0, 10}}},
        {"a scope of negative extent has no room",
         action(OP_SUBDIV, {name("X"), value(1), expr({rel(1)})}, {"A", "B"}),
         box(0, 0, 0, -4, 1, 1), 0, {{"A", 0, 0}, {"B", 0, 0}}},
        {"relative sizes summing to 0 get size 0",
         action(OP_SUBDIV, {name("X"), value(4), expr({rel(0)}), expr({rel(0)})},
                {"A", "B", "C"}),
         box(0, 0, 0, 10, 1, 1), 0, {{"A", 0, 4}, {"B", 4, 0}, {"C", 4, 0}}},
        {"too few names give the empty symbol",
         action(OP_SUBDIV, {name("X"), expr({rel(1)}), expr({rel(1)})}, {"A"}),
         box(0, 0, 0, 10, 1, 1), 0, {{"A", 0, 5}, {"", 5, 5}}},
    };
    // Each case runs on its own copy of the box, so one case's in-place changes never reach the
    // next.
    for (Case& c : cases)
        expectParts(run(c.a, c.comp), c.axis, c.parts, c.what);
}

// The random size is drawn once and used both for the split and as the recorded attribute. The
// draw of 24575 gives 1 + 2 × 24575 / 32767 = 2.4999847, and B takes the remaining 7.5000153 of
// the extent of 10.
TEST_F(OperationsTest, SubdivDrawsEachRandomAbsoluteSizeOnce)
{
    Action a = action(OP_SUBDIV, {name("X"), expr({randCall(1, 3, 0)}), expr({rel(1)})},
                      {"A", "B"});
    BuildingComponent comp = box(0, 0, 0, 10, 1, 1);
    seedGiving(24575);  // first draw 24575 / 32767: a size of 2.4999847; a later draw is another
    const auto pushed = run(a, comp);
    expectParts(pushed, 0, {{"A", 0, 2.4999847f}, {"B", 2.4999847f, 7.5000153f}}, "random size");
    EXPECT_FLOAT_EQ(comp.attributes[0], 2.4999847f) << "recorded into comp";
    EXPECT_FLOAT_EQ(pushed[1].attributes[0], 2.4999847f) << "and inherited by every part";
    // The action was built with randCall, and, as in the Size test below, it ends with
    // releaseCall.
    releaseCall(a);
}

TEST_F(OperationsTest, RepeatTilesWithTheRemainderLast)
{
    // The box starts at y 2, so tiles start there. Tile 3 on 10 gives three full tiles at 2, 5 and
    // 8, then a remainder of 1 at 11. Tile 2.5 divides 10 exactly into four tiles with no
    // remainder. A tile longer than the extent gives one tile as long as the extent.
    struct Case {
        const char* what;
        float tile;
        float extent;
        std::initializer_list<Part> parts;
    } cases[] = {
        {"tile 3 on 10", 3, 10, {{"T", 2, 3}, {"T", 5, 3}, {"T", 8, 3}, {"T", 11, 1}}},
        {"tile 2.5 on 10", 2.5f, 10, {{"T", 2, 2.5f}, {"T", 4.5f, 2.5f}, {"T", 7, 2.5f}, {"T", 9.5f, 2.5f}}},
        {"tile larger than the extent", 15, 10, {{"T", 2, 10}}},
        {"zero extent", 3, 0, {}},
        {"zero tile pushes nothing", 0, 10, {}},
        {"negative tile pushes nothing", -2, 10, {}},
    };
    for (const Case& c : cases) {
        BuildingComponent comp = box(0, 2, 0, 4, c.extent, 4);
        expectParts(run(action(OP_REPEAT, {name("Y"), value(c.tile)}, {"T"}), comp), 1,
                    c.parts, c.what);
    }
}

TEST_F(OperationsTest, RepeatStopsAtTheComponentLimit)
{
    // A tile of 1e-6 on an extent of 10 would ask for ten million tiles; the limit of 100 stops
    // the loop at exactly 100 pushed parts.
    derivationLimits.components = 100;
    BuildingComponent comp = box(0, 0, 0, 10, 1, 1);
    const auto pushed = run(action(OP_REPEAT, {name("X"), value(1e-6f)}, {"T"}), comp);
    EXPECT_EQ(pushed.size(), 100u);
}

// Relative 0.5 of 4 gives 2, absolute 10 replaces 6, and relative 1 of 8 keeps 8. With no
// successor Size pushes nothing and resizes comp itself, while the position stays at 1.
TEST_F(OperationsTest, SizeScalesRelativeAndReplacesAbsolute)
{
    BuildingComponent comp = box(1, 2, 3, 4, 6, 8);
    const Action a = action(OP_SIZE, {expr({rel(0.5f)}), value(10), expr({rel(1)})});
    EXPECT_TRUE(run(a, comp).empty());
    EXPECT_FLOAT_EQ(comp.size[0], 2);
    EXPECT_FLOAT_EQ(comp.size[1], 10);
    EXPECT_FLOAT_EQ(comp.size[2], 8);
    EXPECT_FLOAT_EQ(comp.position[0], 1);
    EXPECT_EQ(ScopeVariables["Scope.sx"], 2);
    EXPECT_EQ(ScopeVariables["Scope.sy"], 10);
    EXPECT_EQ(ScopeVariables["Scope.sz"], 8);
    EXPECT_EQ(ScopeVariables.count("Scope.px"), 0u) << "only the size keys are written";
}

// With a successor, the resized scope and its draw go only to the pushed part, and comp keeps its
// size of 6 and a missing attribute. The draw lies in [8, 16], so the pushed y size is at least 8,
// and it equals attributes[0] and Scope.sy.
TEST_F(OperationsTest, SizeWithSuccessorPushesAndKeepsItsDrawsToTheSuccessor)
{
    BuildingComponent comp = box(0, 0, 0, 4, 6, 8, "lot");
    Action a = action(OP_SIZE, {value(20), expr({randCall(8, 16, 0)}), value(20)},
                      {"mass"});
    const auto pushed = run(a, comp);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].symbol, "mass");
    EXPECT_FLOAT_EQ(pushed[0].size[0], 20);
    EXPECT_GE(pushed[0].size[1], 8);
    EXPECT_EQ(pushed[0].attributes[0], pushed[0].size[1]);
    EXPECT_EQ(comp.attributes[0], MISSING_ATTRIBUTE) << "comp keeps neither size nor draw";
    EXPECT_FLOAT_EQ(comp.size[1], 6);
    EXPECT_EQ(currentComponent, &comp);
    EXPECT_EQ(ScopeVariables["Scope.sy"], pushed[0].size[1]);
    releaseCall(a);
}

TEST_F(OperationsTest, CompPushesSideFacesAndTopOnTheScope)
{
    // On a 4 × 6 × 8 box: front and back faces span x (4 wide), left and right span z (8 wide),
    // each 6 high, and the top spans 4 × 8, turned -90 about x. The top is pushed as finished,
    // whatever the successor name. Each face has zero thickness in its own z.
    BuildingComponent comp = box(0, 0, 0, 4, 6, 8, "mass");
    const auto faces = run(action(OP_COMP, {name("sidefaces")}, {"facade"}), comp);
    struct Face {
        const char* symbol;
        float position[3], size[3], rotation[3];
    } expected[] = {
        {"facade", {0, 0, 8}, {4, 6, 0}, {0, 0, 0}},
        {"facade", {-4, 0, 0}, {4, 6, 0}, {0, 180, 0}},
        {"facade", {-8, 0, 4}, {8, 6, 0}, {0, 90, 0}},
        {"facade", {0, 0, 0}, {8, 6, 0}, {0, -90, 0}},
        {"finished", {0, -8, 6}, {4, 8, 0}, {-90, 0, 0}},
    };
    ASSERT_EQ(faces.size(), 5u);
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(faces[f].symbol, expected[f].symbol) << f;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(faces[f].position[k], expected[f].position[k]) << f << " " << k;
            EXPECT_FLOAT_EQ(faces[f].size[k], expected[f].size[k]) << f << " " << k;
            EXPECT_FLOAT_EQ(faces[f].rotation[k], expected[f].rotation[k]) << f << " " << k;
        }
    }
    // An unknown selector such as faces pushes nothing; with no successor names given, the first
    // face's symbol is empty.
    EXPECT_TRUE(run(action(OP_COMP, {name("faces")}, {"facade"}), comp).empty());
    const auto unnamed = run(action(OP_COMP, {name("sidefaces")}), comp);
    ASSERT_EQ(unnamed.size(), 5u);
    EXPECT_EQ(unnamed[0].symbol, "");
}

// Every face of Comp lies on its face of the box, its z pointing out of the
// box, whatever the box's turns: about each axis, about all three, and where
// a face's frame is in gimbal lock (its y angle at 90).
TEST_F(OperationsTest, CompFacesLieOnTheirBoxHoweverItIsTurned)
{
    Parsed parsed("1: lot -> Comp(all: f) end");
    const Action& all = parsed.grammar.rules[0].actionLists->lists[0].actions[0];
    // Each face of the box: its outward axis and side (0 or 1).
    const int outward[6][2] = {{2, 1}, {2, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 0}};
    // The turns {30, 90, 0} and {90, 0, 0} put a face frame at a y angle of 90, the gimbal-lock
    // case named above; the others turn about one axis or about all three.
    const float turns[][3] = {{30, 0, 0},  {0, 40, 0},   {0, 0, 50},    {30, 40, 50},
                              {180, 0, 0}, {30, 90, 0},  {-120, 75, 200}, {90, 0, 0}};
    for (const auto& turn : turns) {
        BuildingComponent comp = box(1, 2, 3, 4, 2, 6);
        std::copy(turn, turn + 3, comp.rotation);
        const std::string what = "turned " + std::to_string(turn[0]) + ", " + std::to_string(turn[1]) + ", " +
                                 std::to_string(turn[2]);
        const auto faces = run(all, comp);
        ASSERT_EQ(faces.size(), 6u) << what;
        const ComponentFrame boxFrame(comp);
        for (int f = 0; f < 6; ++f) {
            const int axis = outward[f][0];
            const ComponentFrame faceFrame(faces[f]);
            // The face's corners, each one of the box face's four.
            std::vector<bool> met(4, false);
            // Each face corner, taken from the face's own x and y sizes at z 0, must land in world
            // space on a distinct corner of its box face; met stops two face corners from both
            // matching the same box corner.
            for (int corner = 0; corner < 4; ++corner) {
                const double local[3] = {corner & 1 ? faces[f].size[0] : 0.0, corner & 2 ? faces[f].size[1] : 0.0, 0};
                double world[3];
                faceFrame.toWorld(local, world);
                bool found = false;
                for (int k = 0; k < 4 && !found; ++k) {
                    double onBox[3];
                    int free = 0;
                    for (int d = 0; d < 3; ++d)
                        onBox[d] = d == axis ? outward[f][1] * comp.size[d] : (k >> free++ & 1) * comp.size[d];
                    double boxWorld[3];
                    boxFrame.toWorld(onBox, boxWorld);
                    found = !met[k] && std::fabs(world[0] - boxWorld[0]) < 1e-4 &&
                            std::fabs(world[1] - boxWorld[1]) < 1e-4 && std::fabs(world[2] - boxWorld[2]) < 1e-4;
                    met[k] = met[k] || found;
                }
                EXPECT_TRUE(found) << what << ": corner " << corner << " of face " << f << " at " << world[0] << ", "
                                   << world[1] << ", " << world[2] << " is off the box";
            }
            // The face's z axis, turned into world space, must equal the box's outward normal on
            // that axis, turned the same way; a face pointing into the box fails here.
            float out[3] = {0, 0, 0}, faceZ[3] = {0, 0, 1}, turnedOut[3], turnedZ[3];
            out[axis] = outward[f][1] ? 1.0f : -1.0f;
            boxFrame.turn(out, turnedOut);
            faceFrame.turn(faceZ, turnedZ);
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(turnedZ[d], turnedOut[d], 1e-5) << what << ": face " << f << " faces inward";
        }
    }
}

// Rotate turns about the shape's own axis through its origin corner, after
// the turns before it: the box ends where a scene graph puts it, each turn a
// rotation matrix multiplied on the right of the frame and each Translate an
// offset along the frame's axes. Cases: a branching limb, a tower of twelve
// sides turned all the way round, a turn into gimbal lock and out of it.
TEST_F(OperationsTest, ChainedRotatesPlaceTheBoxAsASceneGraphDoes)
{
    struct Step {
        char what;  // 'T' translate by v, 'X' 'Y' 'Z' turn by v[0] degrees
        double v[3];
    };
    // Twelve steps of Translate(2, 0.5, 0) then a 30-degree turn about y add up to 360 degrees.
    // The reference frame should come back to the identity while the origin climbs 6 in y.
    const std::vector<Step> tower = [] {
        std::vector<Step> steps;
        for (int side = 0; side < 12; ++side) {
            steps.push_back({'T', {2, 0.5, 0}});
            steps.push_back({'Y', {30}});
        }
        return steps;
    }();
    const std::vector<std::vector<Step>> cases = {
        {{'Z', {30}}, {'T', {0, 3, 0}}, {'X', {-45}}, {'T', {0, 2, 0}}, {'Y', {60}}, {'Z', {25}}},
        tower,
        {{'T', {1, 2, 3}}, {'Y', {90}}, {'X', {30}}, {'Z', {20}}, {'T', {0, 1, 0}}},
        {{'X', {170}}, {'Z', {-100}}, {'Y', {45}}, {'T', {1, 1, 1}}, {'X', {-33}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::string text = "1: lot -> Size(2, 3, 4)";
        // The reference is built as a scene graph would build it: each Translate moves the origin
        // along the current frame's axes, and each turn multiplies the frame on the right.
        double frame[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, origin[3] = {0, 0, 0};
        for (const Step& step : cases[c]) {
            if (step.what == 'T') {
                text += " Translate(" + std::to_string(step.v[0]) + ", " + std::to_string(step.v[1]) + ", " +
                        std::to_string(step.v[2]) + ")";
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k)
                        origin[r] += frame[r][k] * step.v[k];
                continue;
            }
            text += std::string(" Rotate(") + step.what + ", " + std::to_string(step.v[0]) + ")";
            const int axis = step.what - 'X';
            const double a = step.v[0] * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
            double turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            // u and w are the two other axes in cyclic order, so this fills the right-handed
            // rotation about the axis. For Y, u is z and w is x, which puts sin in [0][2] and -sin
            // in [2][0].
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            turn[u][u] = cs, turn[u][w] = -sn, turn[w][u] = sn, turn[w][w] = cs;
            double product[3][3];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    product[r][k] = frame[r][0] * turn[0][k] + frame[r][1] * turn[1][k] + frame[r][2] * turn[2][k];
            std::copy(&product[0][0], &product[0][0] + 9, &frame[0][0]);
        }
        Parsed parsed(text + " Replace(done) end");
        const std::vector<BuildingComponent> made = derive(parsed.grammar, makeLot(0, 0, 0));
        ASSERT_EQ(made.size(), 1u) << text;
        const ComponentFrame placed(made[0]);
        // All eight corners of the 2 × 3 × 4 box, placed by the engine, must match origin + frame
        // × local within 1e-3.
        for (int corner = 0; corner < 8; ++corner) {
            const double local[3] = {corner & 1 ? 2.0 : 0.0, corner & 2 ? 3.0 : 0.0, corner & 4 ? 4.0 : 0.0};
            double world[3];
            placed.toWorld(local, world);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(world[r], origin[r] + frame[r][0] * local[0] + frame[r][1] * local[1] +
                                          frame[r][2] * local[2], 1e-3)
                    << text << ": corner " << corner << ", axis " << r;
        }
    }
}

TEST_F(OperationsTest, ReplaceAndTexture)
{
    BuildingComponent comp = box(1, 2, 3, 4, 5, 6, "wall");
    comp.spanTexture = true;
    // Replace pushes a copy of the scope under the new symbol, its z size of 6 kept;
    // Replace(empty) pushes nothing.
    auto pushed = run(action(OP_REPLACE, {name("window")}), comp);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].symbol, "window");
    EXPECT_FLOAT_EQ(pushed[0].size[2], 6);
    EXPECT_TRUE(run(action(OP_REPLACE, {name("empty")}), comp).empty());

    // Texture makes a terminal that records the shape's symbol, wall, in texturedSymbol. With one
    // parameter it clears the inherited spanTexture.
    pushed = run(action(OP_TEXTURE, {name("brick.bmp")}), comp);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].symbol, "terminal");
    EXPECT_EQ(pushed[0].texturedSymbol, "wall") << "the exports name the shape as the grammar did";
    EXPECT_EQ(pushed[0].texture, "brick.bmp");
    EXPECT_FALSE(pushed[0].spanTexture);
    pushed = run(action(OP_TEXTURE, {name("brick.bmp"), value(0)}), comp);
    EXPECT_TRUE(pushed[0].spanTexture) << "a second parameter keeps the inherited flag";
    // The texture name here comes from an expression, not a plain name. The second Texture runs on
    // the pushed terminal, and texturedSymbol stays wall rather than becoming terminal.
    pushed = run(action(OP_TEXTURE, {expr({var("stone.bmp")})}), pushed[0]);
    EXPECT_EQ(pushed[0].texturedSymbol, "wall") << "a terminal textured again keeps its first name";
}

TEST_F(OperationsTest, PopRestoresWhatPushSaved)
{
    BuildingComponent comp = box(0, 0, 0, 4, 6, 8, "wall");
    run(action(OP_PUSH, {}), comp);
    run(action(OP_TRANSLATE, {value(1), value(2), value(3)}), comp);
    run(action(OP_SIZE, {value(1), value(1), value(1)}), comp);
    comp.symbol = "changed";
    comp.attributes[4] = 0.5f;
    EXPECT_FLOAT_EQ(comp.position[2], 3);
    // ScopeVariables is emptied before the Pop, so the 11 entries checked below can only have been
    // written by the Pop itself.
    ScopeVariables.clear();
    run(action(OP_POP, {}), comp);
    EXPECT_EQ(comp.symbol, "wall");
    EXPECT_FLOAT_EQ(comp.position[2], 0);
    EXPECT_FLOAT_EQ(comp.size[1], 6);
    EXPECT_EQ(comp.attributes[4], MISSING_ATTRIBUTE);
    EXPECT_TRUE(scopeStack.empty());
    EXPECT_EQ(ScopeVariables.size(), 11u);  // nine of the box, and Scope.index and Scope.count
    EXPECT_EQ(ScopeVariables["Scope.sz"], 8);
}

TEST_F(OperationsTest, UnbalancedPopAndOverfullPushAreIgnoredAndCounted)
{
    BuildingComponent comp = box(1, 1, 1, 2, 2, 2, "wall");
    // A Pop on an empty stack leaves the component as it was and counts one empty pop. With the
    // stack limit at 2, the third Push is dropped and counted.
    run(action(OP_POP, {}), comp);
    EXPECT_EQ(comp.symbol, "wall");
    derivationLimits.scopeStack = 2;
    for (int i = 0; i < 3; ++i)
        run(action(OP_PUSH, {}), comp);
    EXPECT_EQ(scopeStack.size(), 2u);
    const OperationFaults faults = takeOperationFaults();
    EXPECT_EQ(faults.emptyPops, 1);
    EXPECT_EQ(faults.droppedPushes, 1);
    // takeOperationFaults hands back the counts and sets them to zero, so a second call reports
    // none.
    EXPECT_EQ(takeOperationFaults().emptyPops, 0);
}

// Translate adds offsets: (1, 2, 3) + (1, -2, 0.5) gives (2, 0, 3.5). Each turn adds to its own
// angle, so RY 20 then 5 gives 25.
TEST_F(OperationsTest, TranslateRotateAndAssignChangeInPlace)
{
    BuildingComponent comp = box(1, 2, 3, 4, 5, 6);
    ScopeVariables["Scope.px"] = 1;
    run(action(OP_TRANSLATE, {value(1), value(-2), value(0.5f)}), comp);
    run(action(OP_RX, {value(10)}), comp);
    run(action(OP_RY, {value(20)}), comp);
    run(action(OP_RZ, {value(30)}), comp);
    run(action(OP_RY, {value(5)}), comp);
    const float position[3] = {2, 0, 3.5f}, rotation[3] = {10, 25, 30};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(comp.position[k], position[k]);
        EXPECT_FLOAT_EQ(comp.rotation[k], rotation[k]);
    }
    EXPECT_EQ(ScopeVariables["Scope.px"], 1) << "Translate does not publish";

    // Two Assigns of floors + 1 leave floors at 2, so the second reads the value the first wrote.
    run(action(OP_ASSIGN, {name("floors"), expr({var("floors"), num(1), op('+')})}), comp);
    run(action(OP_ASSIGN, {name("floors"), expr({var("floors"), num(1), op('+')})}), comp);
    EXPECT_EQ(ScopeVariables["floors"], 2);
}

TEST_F(OperationsTest, RandAndModelHaveNoHandler)
{
    BuildingComponent comp = box(0, 0, 0, 1, 1, 1);
    // OP_RAND run as an action pushes nothing and writes no attribute, even with attributeIndex 0
    // and a seeded generator. Model with no parameters pushes nothing either.
    Action r = action(OP_RAND, {value(0), value(1)});
    r.attributeIndex = 0;
    seedRandom(3);
    EXPECT_TRUE(run(r, comp).empty());
    EXPECT_TRUE(run(action(OP_MODEL, {}), comp).empty());
    EXPECT_EQ(comp.attributes[0], MISSING_ATTRIBUTE);
}
