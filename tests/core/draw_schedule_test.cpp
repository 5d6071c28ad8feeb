#include "session/draw_schedule.h"

#include <gtest/gtest.h>

#include <vector>

// The steps of the first 201 that are drawn when every drawing takes the
// same time.
static std::vector<long> drawnSteps(unsigned drawingMs)
{
    DrawSchedule schedule;
    std::vector<long> drawn;
    for (long step = 0; step <= 200; ++step)
        if (schedule.due(step)) {
            drawn.push_back(step);
            schedule.drew(drawingMs);
        }
    return drawn;
}

TEST(DrawSchedule, EveryFifthStepThenHalfAsOftenPerSecondOfDrawing)
{
    std::vector<long> everyFifth;
    for (long step = 0; step <= 200; step += 5)
        everyFifth.push_back(step);
    EXPECT_EQ(drawnSteps(0), everyFifth);
    // 999 ms each: every second drawing completes a period.
    EXPECT_EQ(drawnSteps(999), (std::vector<long>{0, 5, 10, 20, 40, 60, 80, 120, 160}));
    // 400 ms each: three drawings fill a period and the stride doubles.
    EXPECT_EQ(drawnSteps(400), (std::vector<long>{0, 5, 10, 20, 30, 40, 60, 80, 100, 120, 160, 200}));
    // One drawing longer than a period doubles the stride once.
    EXPECT_EQ(drawnSteps(2500), (std::vector<long>{0, 10, 20, 40, 80, 160}));
}
