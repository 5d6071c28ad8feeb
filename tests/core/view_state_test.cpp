/*
 * Drives the view's mouse and key handlers through scripted steps and checks the resulting
 * rotation and zoom. Each case resets the fixture first, so no case sees another's angles.
 */
#include "session/view_state.h"

#include "engine_fixtures.h"

#include <vector>

using ViewStateTest = EngineTest;

TEST_F(ViewStateTest, MouseMotionTurnsAndZoomsByThePixel)
{
    struct Step {
        char what;  // 'm' motion with the button up, 'd' drag, or a command key
        int x = 0, y = 0;  // canvas pixels, y down
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Expected values follow ten pixels per degree, with horizontal motion turning about y and
        // vertical about x. For example, moving from (100, 100) to (70, 80) gives -3 about y and
        // -2 about x. In zoom mode, each pixel moved up adds 0.01.
        float rotX, rotY, zoom;
    } cases[] = {
        {"right 120 px: 12 degrees about y", {{'m', 100, 100}, {'d', 160, 100}, {'d', 220, 100}}, 0, 12, 0},
        {"down 50 px: 5 degrees about x", {{'m', 100, 100}, {'d', 100, 150}}, 5, 0, 0},
        {"left 30 and up 20", {{'m', 100, 100}, {'d', 70, 80}}, -2, -3, 0},
        {"the first drag measures from (0, 0)", {{'d', 30, 20}}, 2, 3, 0},
        {"motion alone turns nothing", {{'m', 100, 100}, {'m', 300, 400}}, 0, 0, 0},
        {"angles are not wrapped", {{'m', 0, 0}, {'d', 1800, 0}, {'m', 0, 0}, {'d', 1800, 0}}, 0, 360, 0},
        {"z: up 80 px zooms in by 0.8", {{'m', 100, 100}, {'z'}, {'m', 100, 20}}, 0, 0, 0.8f},
        {"z: a drag only zooms, down 100 px by -1",
         {{'m', 100, 100}, {'z'}, {'d', 400, 200}}, 0, 0, -1},
        {"r resets, also within zoom mode",
         {{'m', 100, 100}, {'d', 160, 40}, {'z'}, {'m', 160, 90}, {'r'}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // SetUp is called by hand for each case. Without it, one case's angles and zoom mode would
        // carry into the next, since the fixture runs it only once per test.
        SetUp();
        for (const Step& s : c.steps) {
            // A letter other than 'm' or 'd' goes to keyCommand as a command key, with the pointer
            // at (0, 0).
            if (s.what == 'm')
                moveView(s.x, s.y);
            else if (s.what == 'd')
                dragView(s.x, s.y);
            else
                keyCommand(s.what, 0, 0);
        }
        EXPECT_FLOAT_EQ(viewRotX, c.rotX) << c.what;
        EXPECT_FLOAT_EQ(viewRotY, c.rotY) << c.what;
        // Zoom gets an absolute tolerance instead of a float-ulp comparison. This lets sums like
        // 80 × 0.01 and an expected 0 pass despite rounding.
        EXPECT_NEAR(viewZoom, c.zoom, 1e-6) << c.what;
    }
}
