// The GL functions beyond 1.1 (buffers, shaders, framebuffers, transform
// feedback) are reached through GLEW's pointers, which must be loaded with
// a context current before the first of them is called.
#pragma once

// Loads them for the context current on this thread. A function the
// driver lacks stays null and shows in the features that use it, so the
// result is not needed.
void loadGlEntryPoints();
