// The pieces that decide what a buffered frame may leave out or reorder: each
// must err only towards drawing, and drawing in order.
#include "scene/box_geometry.h"
#include "render/draw_batches.h"
#include "render/draw_plan.h"
#include "render/occlusion_buffer.h"
#include "render/view_frustum.h"
#include "tests/gl/gl_context.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// An axis-aligned rectangle as a quadrilateral, counter-clockwise, at one depth.
void rectangle(double x0, double y0, double x1, double y1, double depth, double out[4][3])
{
    const double corners[4][3] = {{x0, y0, depth}, {x1, y0, depth}, {x1, y1, depth}, {x0, y1, depth}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            out[i][k] = corners[i][k];
}

}  // namespace

TEST(OcclusionBuffer, HidesOnlyWhatLiesBehindCoveredPixels)
{
    OcclusionBuffer buffer;
    buffer.reset(100, 80);
    double quad[4][3];
    rectangle(10, 10, 60, 50, 0.5, quad);
    buffer.addQuad(quad);

    EXPECT_TRUE(buffer.hides({20, 20, 40, 40}, 0.6));
    EXPECT_TRUE(buffer.hides({10, 10, 60, 50}, 0.6));   // every centre inside by half a pixel
    EXPECT_FALSE(buffer.hides({20, 20, 40, 40}, 0.5));  // level with it: GL's rounding decides
    EXPECT_FALSE(buffer.hides({20, 20, 61, 40}, 0.6));  // one column beyond it
    EXPECT_FALSE(buffer.hides({-2, 20, 40, 40}, 0.9));  // beyond the viewport: unknown
    EXPECT_FALSE(buffer.hides({70, 20, 80, 30}, 0.9));  // nothing drawn there

    // A nearer quad lowers the depth; a deeper one over it changes nothing.
    rectangle(15, 15, 30, 30, 0.2, quad);
    buffer.addQuad(quad);
    rectangle(0, 0, 100, 80, 0.9, quad);
    buffer.addQuad(quad);
    EXPECT_TRUE(buffer.hides({16, 16, 29, 29}, 0.3));
    EXPECT_FALSE(buffer.hides({16, 16, 40, 29}, 0.3));
    EXPECT_TRUE(buffer.hides({0, 0, 100, 80}, 0.95));
}

// Two faces of different components meeting along a line through pixel
// centres: GL may leave those centres to neither, so they stay uncovered.
// Meeting between centres, both sides' centres are well inside one face.
TEST(OcclusionBuffer, SeamsThroughPixelCentresStayOpen)
{
    OcclusionBuffer buffer;
    double left[4][3], right[4][3];
    buffer.reset(64, 64);
    rectangle(0, 0, 30.5, 64, 0.4, left);
    rectangle(30.5, 0, 64, 64, 0.4, right);
    buffer.addQuad(left);
    buffer.addQuad(right);
    EXPECT_TRUE(buffer.hides({10, 10, 30, 50}, 0.5));
    EXPECT_FALSE(buffer.hides({10, 10, 50, 50}, 0.5));

    buffer.reset(64, 64);
    rectangle(0, 0, 30, 64, 0.4, left);
    rectangle(30, 0, 64, 64, 0.4, right);
    buffer.addQuad(left);
    buffer.addQuad(right);
    EXPECT_TRUE(buffer.hides({10, 10, 50, 50}, 0.5));
}

// The finer GL snaps window positions, the nearer a centre may lie to a seam
// and still count as covered; a seam through centres stays open at any step.
TEST(OcclusionBuffer, SeamsCloseAsFarAsTheSnappingStepAllows)
{
    struct Case {
        double seam, snapStep;
        bool hidden;
    } cases[] = {{30.52, 1.0 / 16, false}, {30.52, 1.0 / 256, true}, {30.504, 1.0 / 256, false},
                 {30.5, 1.0 / 256, false}, {30.7, 1.0 / 16, true}};
    for (const Case& c : cases) {
        OcclusionBuffer buffer;
        buffer.reset(64, 64, 0, 64, c.snapStep);
        double left[4][3], right[4][3];
        rectangle(0, 0, c.seam, 64, 0.4, left);
        rectangle(c.seam, 0, 64, 64, 0.4, right);
        buffer.addQuad(left);
        buffer.addQuad(right);
        EXPECT_EQ(buffer.hides({10, 10, 50, 50}, 0.5), c.hidden) << "seam at " << c.seam << ", step " << c.snapStep;
    }
}

// A buffer cut into bands of rows answers as the whole does: a rect is hidden
// exactly when every band finds it hidden.
TEST(OcclusionBuffer, BandsTogetherAnswerAsTheWhole)
{
    const int width = 97, height = 83;
    const int cuts[] = {0, 8, 29, 30, 64, height};
    OcclusionBuffer whole;
    whole.reset(width, height);
    std::vector<OcclusionBuffer> bands(std::size(cuts) - 1);
    for (size_t b = 0; b < bands.size(); ++b)
        bands[b].reset(width, height, cuts[b], cuts[b + 1]);

    unsigned state = 12345;
    auto next = [&](double range) {
        state = state * 1103515245 + 12345;
        return (state >> 8) % 10000 / 10000.0 * range;
    };
    for (int round = 0; round < 300; ++round) {
        const double x = next(width) - 10, y = next(height) - 10, depth = next(1);
        double quad[4][3];
        rectangle(x, y, x + next(40), y + next(40), depth, quad);
        whole.addQuad(quad);
        for (OcclusionBuffer& band : bands)
            band.addQuad(quad);

        const int rx = int(next(width)), ry = int(next(height));
        const ScreenRect rect{rx, ry, rx + 1 + int(next(12)), ry + 1 + int(next(12))};
        const double nearest = next(1.2);
        bool everyBand = true;
        for (OcclusionBuffer& band : bands)
            everyBand = everyBand && band.hides(rect, nearest);
        ASSERT_EQ(whole.hides(rect, nearest), everyBand) << "round " << round;
    }
}

TEST(OcclusionBuffer, SlantedQuadCoversNoCentreOutsideIt)
{
    OcclusionBuffer buffer;
    buffer.reset(64, 64);
    const double triangleLike[4][3] = {{4, 4, 0.3}, {60, 4, 0.3}, {60, 5, 0.3}, {4, 60, 0.7}};
    buffer.addQuad(triangleLike);
    EXPECT_TRUE(buffer.hides({6, 6, 20, 20}, 0.8));
    EXPECT_FALSE(buffer.hides({6, 6, 20, 20}, 0.6));  // its deepest corner counts
    EXPECT_FALSE(buffer.hides({40, 40, 50, 50}, 0.8));  // beyond its slanted edge
}

TEST(BatchGrid, DrawsThatCouldTieKeepTheirOrderOthersShareABatch)
{
    BatchGrid grid;
    grid.reset(200, 100);
    EXPECT_EQ(grid.place({10, 10, 40, 40}, 0.5, 0.6), 0);
    EXPECT_EQ(grid.place({100, 10, 140, 40}, 0.5, 0.6), 0);  // apart on the screen
    EXPECT_EQ(grid.place({30, 30, 60, 60}, 0.55, 0.7), 1);   // meets the first
    EXPECT_EQ(grid.place({20, 20, 50, 50}, 0.8, 0.9), 0);    // over both, but deeper
    EXPECT_EQ(grid.place({130, 35, 150, 50}, 0.6, 0.65), 1); // meets the second at depth 0.6
    EXPECT_EQ(grid.place({0, 0, 200, 100}, 0, 1), 2);        // meets everything
    EXPECT_EQ(grid.place({170, 70, 180, 80}, 0.3, 0.4), 3);
    // Beyond the viewport, rects that meet there still keep their order.
    EXPECT_EQ(grid.place({-50, -50, -20, -20}, 0.3, 0.4), 3);
    EXPECT_EQ(grid.place({-40, -40, -30, -30}, 0.3, 0.4), 4);
    EXPECT_EQ(grid.place({250, 120, 260, 130}, 0.3, 0.4), 3);
}

TEST(BoxGeometry, FaceCornersFollowTheFacesVertices)
{
    BuildingComponent c;
    c.size[0] = 2, c.size[1] = 3, c.size[2] = 5;
    const float bounds[6] = {0, 0, 0, 2, 3, 5};
    BoxVertex vertices[BOX_VERTICES];
    boxVertices(c, bounds, vertices);
    for (int face = 0; face < BOX_FACES; ++face)
        for (int v = 0; v < FACE_VERTICES; ++v) {
            const int corner = FACE_CORNERS[face][v];
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(vertices[face * FACE_VERTICES + v].position[k],
                          (corner >> k & 1) ? c.size[k] : 0)
                    << "face " << face << " vertex " << v;
        }
}

TEST(BoxGeometry, FacesAcrossAFlatAxisHaveNoArea)
{
    BuildingComponent c;
    c.size[0] = 2, c.size[1] = 0, c.size[2] = 5;
    const bool expected[BOX_FACES] = {true, true, false, false, false, false};
    for (int face = 0; face < BOX_FACES; ++face)
        EXPECT_EQ(boxFaceHasArea(c, face), expected[face]) << face;
    c.size[1] = -0.0f;
    EXPECT_FALSE(boxFaceHasArea(c, 2));
    c.size[1] = NAN;  // not known to be flat
    EXPECT_TRUE(boxFaceHasArea(c, 2));
}

class ViewFrustumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        glGetIntegerv(GL_VIEWPORT, savedViewport);
        // 200 by 100 pixels showing x in [-20, 20], y in [-10, 10] at depth 10.
        glViewport(0, 0, 200, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-2, 2, -1, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -10);
    }
    void TearDown() override
    {
        glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    GLint savedViewport[4] = {0, 0, 0, 0};
};

TEST_F(ViewFrustumTest, SortsBoxesByWhereTheyLie)
{
    const ViewFrustum view = ViewFrustum::current(5);
    const float inside[6] = {-1, -1, -1, 1, 1, 1};
    const float across[6] = {15, -1, 0, 25, 1, 0};
    const float beside[6] = {20.5f, -1, 0, 25, 1, 0};  // within 5 pixels (1 unit) of the right edge
    const float farBeside[6] = {21.5f, -1, 0, 25, 1, 0};
    const float behind[6] = {-1, -1, 11, 1, 1, 12};   // behind the eye
    const float beyond[6] = {-1, -1, -200, 1, 1, -100};
    const float unknown[6] = {NAN, -1, -1, 1, 1, 1};
    EXPECT_EQ(view.classify(inside), ViewFrustum::INSIDE);
    EXPECT_EQ(view.classify(across), ViewFrustum::PARTLY);
    EXPECT_EQ(view.classify(beside), ViewFrustum::PARTLY);
    EXPECT_EQ(view.classify(farBeside), ViewFrustum::OUTSIDE);
    EXPECT_EQ(view.classify(behind), ViewFrustum::OUTSIDE);
    EXPECT_EQ(view.classify(beyond), ViewFrustum::OUTSIDE);
    EXPECT_EQ(view.classify(unknown), ViewFrustum::PARTLY);
}

// Rows of boxes one behind another, many hidden: the plan is the same
// whether one thread or several look for what is hidden.
TEST_F(ViewFrustumTest, PlanDoesNotDependOnHowManyThreadsCullHidden)
{
    std::vector<BoxPlacement> placements;
    std::vector<BoxGroup> groups;
    for (int row = 0; row < 12; ++row) {
        BoxGroup group{placements.size(), 0, {-30, -12, -40, 30, 12, 5}};
        for (int i = 0; i < 40; ++i) {
            const float x = -20 + i * 1.1f + (row % 3) * 0.37f, y = -8 + (i * 7 % 13) * 1.2f;
            const float z = 2 - row * 3.0f, size[3] = {1.1f, 1.4f + (i % 3), 0.5f};
            BoxPlacement p{};
            for (int corner = 0; corner < 8; ++corner) {
                p.corners[corner][0] = x + (corner & 1 ? size[0] : 0);
                p.corners[corner][1] = y + (corner & 2 ? size[1] : 0);
                p.corners[corner][2] = z + (corner & 4 ? size[2] : 0);
            }
            const float box[6] = {x, y, z, x + size[0], y + size[1], z + size[2]};
            std::copy(box, box + 6, p.box);
            p.cornersKnown = true;
            p.faceMask = 63;
            placements.push_back(p);
        }
        group.end = placements.size();
        groups.push_back(group);
    }
    glViewport(0, 0, 400, 256);  // tall enough for four bands of rows
    const ViewFrustum view = ViewFrustum::current(4);
    PlanOptions options;
    options.marginPixels = 4;
    options.depthOrders = options.cullHidden = options.batch = true;
    options.snapStep = 1.0 / 256;
    DrawPlan single;
    options.threads = 1;
    single.make(groups, placements, view, options);
    EXPECT_GT(single.hidden(), 0u);
    EXPECT_EQ(single.hiddenComponents().size(), single.hidden());
    for (int threads = 2; threads <= 4; ++threads) {
        DrawPlan several;
        options.threads = threads;
        several.make(groups, placements, view, options);
        EXPECT_EQ(single.hiddenComponents(), several.hiddenComponents()) << threads << " threads";
        EXPECT_EQ(single.batches(), several.batches()) << threads << " threads";
    }
}

TEST_F(ViewFrustumTest, GivesWindowPositionsOnlyInFrontOfTheNearPlane)
{
    const ViewFrustum view = ViewFrustum::current(0);
    double window[3];
    const float centre[3] = {0, 0, 0}, corner[3] = {20, 10, 0}, atEye[3] = {0, 0, 10};
    ASSERT_TRUE(view.toWindow(centre, window));
    EXPECT_NEAR(window[0], 100, 1e-9);
    EXPECT_NEAR(window[1], 50, 1e-9);
    ASSERT_TRUE(view.toWindow(corner, window));
    EXPECT_NEAR(window[0], 200, 1e-9);
    EXPECT_NEAR(window[1], 100, 1e-9);
    EXPECT_FALSE(view.toWindow(atEye, window));
}
