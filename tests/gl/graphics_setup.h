// The program's one-time GL set-up for tests that draw: initGraphics once per
// process, as the window runs it once, in the shared test context.
#pragma once

#include "render/scene.h"
#include "tests/gl/gl_context.h"

inline void initGraphicsOnce()
{
    static bool initialised = false;
    if (!initialised) {
        initGraphics();
        initialised = true;
    }
}
