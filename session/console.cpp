/*
 * Makes standard output line-buffered so each printed line leaves at once.
 */
#include "session/console.h"

#include <cstdio>

void initConsole()
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}
