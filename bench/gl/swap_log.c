/* Logs when a program shows its frames: loaded with LD_PRELOAD, it wraps
 * glXSwapBuffers and appends the time of day of each swap, in
 * microseconds, one per line, to the file named by SWAP_LOG. Used by
 * scripts/drag-fps to count frames while the view is dragged. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static void (*swap)(Display*, GLXDrawable);
    static FILE* log;
    static int opened;
    if (!swap)
        swap = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (!opened) {
        const char* path = getenv("SWAP_LOG");
        log = path ? fopen(path, "a") : NULL;
        opened = 1;
    }
    swap(display, drawable);
    if (log) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        fprintf(log, "%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
        fflush(log);
    }
}
