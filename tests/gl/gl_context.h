// A GL context for tests: GLX on an off-screen pbuffer of the X display
// (Xvfb with Mesa under ctest), made current once per process with GLEW
// initialised. Tests that need GL call requireGlContext() first.
#pragma once

// gtest first: Xlib's macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

struct TestGlContext {
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    bool ready = false;

    // An RGB8 surface (the depth of Xvfb's screen) with depth and stencil, at least width x height pixels.
    TestGlContext(int width, int height)
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT,
                                        GLX_RENDER_TYPE,   GLX_RGBA_BIT,
                                        GLX_RED_SIZE,      8,
                                        GLX_GREEN_SIZE,    8,
                                        GLX_BLUE_SIZE,     8,
                                        GLX_DEPTH_SIZE,    24,
                                        GLX_STENCIL_SIZE,  8,
                                        // Double-buffered like the program's canvas: Mesa's
                                        // software path fails to present a single-buffered
                                        // pbuffer with alpha (BadMatch in ShmPutImage).
                                        GLX_DOUBLEBUFFER,  True,
                                        None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
        if (!configs || count == 0)
            return;
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height,
                                         None};
        pbuffer = glXCreatePbuffer(display, configs[0], pbufferAttributes);
        // A legacy context: the highest compatibility profile the driver has.
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!pbuffer || !context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context))
            return;
        ready = glewInit() == GLEW_OK;
        glViewport(0, 0, width, height);
    }

    ~TestGlContext()
    {
        if (!display)
            return;
        glXMakeContextCurrent(display, None, None, nullptr);
        if (context)
            glXDestroyContext(display, context);
        if (pbuffer)
            glXDestroyPbuffer(display, pbuffer);
        XCloseDisplay(display);
    }
};

#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always
#undef Success

// The process's one test context, made on first use and kept until exit.
inline bool haveGlContext()
{
    static TestGlContext* shared = new TestGlContext(256, 256);
    return shared->ready;
}

// Skip-free: a test that needs GL fails loudly when no context can be made.
#define REQUIRE_GL_CONTEXT() ASSERT_TRUE(haveGlContext()) << "no GLX context (is DISPLAY set?)"
