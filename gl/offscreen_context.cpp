/*
 * Makes an OpenGL context that draws into a pbuffer through EGL's Mesa surfaceless platform, so no
 * window system is needed. The constructor goes from display to config, surface, API, context and
 * making it current. On the first failure it stores a message naming the step and EGL's error code
 * in error_ and stops. The destructor frees whatever was made.
 */
#include "gl/offscreen_context.h"

#include "gl/entry_points.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace {

bool hasExtension(const char* list, const char* name)
{
    // True only when name appears as a whole space-separated word. In "EGL_X_ab EGL_X_a" the first
    // hit fails on 'b', and the search goes on one byte later.
    const std::size_t length = std::strlen(name);
    for (const char* at = list ? std::strstr(list, name) : nullptr; at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

std::string eglFailure(const char* step)
{
    char code[16];
    // eglGetError returns the last EGL error on this thread and resets it, so it must be read
    // right after the failing call.
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string("cannot draw without a display: ") + step + " failed (EGL error " + code + ")";
}

}  // namespace

OffscreenContext::OffscreenContext(int width, int height)
{
    // The surfaceless platform needs no X server and no device node; Mesa
    // draws there with its software rasteriser.
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error_ = "cannot draw without a display: EGL has no surfaceless platform (Mesa's libegl-mesa0)";
        return;
    }
    // eglGetPlatformDisplayEXT is an extension reached only by pointer; without it the display
    // stays EGL_NO_DISPLAY and the failure is reported under eglInitialize.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay eglDisplay =
        getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
    if (eglDisplay == EGL_NO_DISPLAY || !eglInitialize(eglDisplay, nullptr, nullptr)) {
        error_ = eglFailure("eglInitialize");
        return;
    }
    // Stored only once initialised, so the destructor terminates only an initialised display,
    // including after any later failure.
    display = eglDisplay;

    // 8 bits per colour and a 24-bit depth buffer, as the window's visual.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &count) || count == 0) {
        error_ = eglFailure("eglChooseConfig");
        return;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(eglDisplay, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        surface = nullptr;
        error_ = eglFailure("eglCreatePbufferSurface");
        return;
    }
    // eglCreateContext makes a context of whichever API is bound, so desktop GL must be bound
    // before it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = eglFailure("eglBindAPI");
        return;
    }
    context = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        context = nullptr;
        error_ = eglFailure("eglCreateContext");
        return;
    }
    if (!eglMakeCurrent(eglDisplay, surface, surface, context)) {
        error_ = eglFailure("eglMakeCurrent");
        return;
    }
    loadGlEntryPoints();
}

OffscreenContext::~OffscreenContext()
{
    if (!display)
        return;
    // The context is released from this thread before it and the surface are destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context)
        eglDestroyContext(display, context);
    if (surface)
        eglDestroySurface(display, surface);
    eglTerminate(display);
}
