// Placeholder dispatcher until the engine lands.
#include "engine/commands.h"

#include "engine/view_state.h"

#include <chrono>

std::string grammarFileName;
// One handler per byte: the key is cast to unsigned char, so chars above 127 index 128 to 255; a
// null entry means the key does nothing.
static KeyHandler installed[256] = {};

void installKeyHandler(char key, KeyHandler handler)
{
    installed[static_cast<unsigned char>(key)] = handler;
}

void keyCommand(char key, int, int)
{
    if (KeyHandler h = installed[static_cast<unsigned char>(key)])
        h();
}

void generateBuilding() {}
void generateCity() {}
void benchmarkKey(char) {}

unsigned tickCount()
{
    using namespace std::chrono;
    // Steady-clock milliseconds cut to 32 bits, so the count wraps; only differences between calls
    // mean anything.
    return static_cast<unsigned>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
