// A GL context without any window or X display, for pictures made on the
// command line: EGL on Mesa's surfaceless platform, desktop OpenGL (the
// compatibility profile, as the window's context), and a pbuffer of the
// picture's size as its default framebuffer, so that the frame draws into it
// exactly as into the window's canvas.
//
// GLEW, built for GLX, still loads every GL entry point under it: glewInit
// returns GLEW_ERROR_NO_GLX_DISPLAY after loading them, and
// loadGlEntryPoints (gl/entry_points.h), run here once current, ignores
// its result.
#pragma once

#include <string>

class OffscreenContext {
public:
    // Made current at once; ready() tells whether that worked.
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }  // one line; empty when ready

private:
    void* display = nullptr;  // EGLDisplay
    void* surface = nullptr;  // EGLSurface, the pbuffer
    void* context = nullptr;  // EGLContext
    std::string error_;
};
