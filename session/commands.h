// The command-key dispatcher: every user command other than the menus and
// toggle buttons arrives here as one character.
#pragma once

#include "scene/component.h"

#include <string>

constexpr int cityGridSize = 6;      // lots per side of the city of key 'c'

// Run the command of a key; x and y are accepted and ignored. A key without a
// command does nothing.
void keyCommand(char key, int x, int y);

// Keys whose work lives outside this library (GL, window) are installed by the
// application at start-up: '5', 's', 'g', '9' (graphics card). Installing a null
// handler removes it; an uninstalled key does nothing.
using KeyHandler = void (*)();
void installKeyHandler(char key, KeyHandler handler);

void generateBuilding();  // key ' '
// Key 'c': the 6 by 6 city, or the city on the outlines of cityLotsFile,
// framed by the view. A lots file that cannot be read is refused with one
// line and what is on screen stays.
void generateCity();

// The footprint file whose outlines key 'c' makes the city on (the window's
// --lots, docs/footprints.md); empty for the grid.
extern std::string cityLotsFile;

// File > Load Lots...: the city on the outlines of path, which key c makes
// from then on. A file that cannot be read is refused with one line and
// nothing changes.
void loadCityLots(const std::string& path);
// Key 'a' and the panel's "Generate Gallery": the gallery's buildings in
// i-major order (session/gallery.h), framed by the view; prints as key 'c' does.
void generateGallery();

// The lots of a city of the grid's size appended to buildings, as key 'c'
// makes them from the city seed given (drawCitySeed() for a new city);
// their component count.
struct CityGrid;
unsigned long deriveCityLots(const CityGrid& grid, unsigned citySeed);

// The threads the lots of key 'c' and of a gallery are derived on (the
// window's --threads); 1 until the application says.
extern int lotThreads;

// What the last generation command showed, and the seed it started from, so
// that it can be made again with another grammar and the same draws.
enum GenerationKind { NO_GENERATION, BUILDING_GENERATION, CITY_GENERATION, GALLERY_GENERATION };
struct GenerationRecord {
    GenerationKind kind = NO_GENERATION;
    unsigned seed = 0;  // currentSeed() when it started
};
extern GenerationRecord lastGeneration;

// Called by every generation command as it starts: records it, and restarts
// the rule statistics when they are kept, and takes down a gallery shown
// before. onProcessor false: a graphics-card run, which the statistics cannot
// follow. lots: of a city or gallery, as the statistics name it.
void beginGeneration(GenerationKind kind, bool onProcessor = true, long lots = cityGridSize * cityGridSize);

// The last building or city again, from the seed it started with; nothing
// when nothing was generated yet.
void regenerate();

// Keys '8' and '9': 50 runs of key ' ' or 's', then the two average lines.
void benchmarkKey(char key);

