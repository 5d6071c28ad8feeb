// The pieces that decide what a buffered frame may leave out or reorder: each
// must err only towards drawing, and drawing in order.
#include "engine/box_geometry.h"
#include "render/draw_batches.h"
#include "render/draw_plan.h"
#include "render/occlusion_buffer.h"
#include "render/view_frustum.h"
#include "tests/gl/gl_context.h"

#include <cmath>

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
