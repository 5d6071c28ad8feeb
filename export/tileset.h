// A city as 3D Tiles 1.1, for viewers that stream it: DIR/tileset.json, a
// quadtree of tiles, each with a box that holds its content and the error a
// viewer makes by drawing it instead of its children.
//
// - The leaves are a few lots each (LEAF_SIDE by LEAF_SIDE lots of a grid,
//   LEAF_RUN features of a footprint file in file order), DIR/tiles/leaf_T.glb
//   as the .glb export writes those lots, with geometric error 0.
// - Their parents, DIR/tiles/pQ.glb (Q the quadrants from the root, 0 to 3),
//   hold each building as its few masses, textured: the boxes Comp took
//   apart and the finished boxes of some size (roofs); a building without
//   either is its box. A parent over more than MAX_CONTENT_LOTS lots holds
//   nothing and is always refined.
// - Every tile names its PNG images in DIR/textures/ by URI, written once.
// - glTF is y up and a tileset z up: the glTF point (x, y, z) is (x, -z, y)
//   in the boxes. For a footprint file the root's transform puts the town
//   east-north-up on the globe at the origin of its metres.
//
// The leaves are written by the run that makes their lots, with
// DIR/tiles/leaf_T.json beside each, what the last step needs: the box of
// its lots and their masses. A shard K/N of the city writes the leaves T
// with T mod N = K. The last step (writeTilesetTree) reads every leaf's
// file, builds the quadtree and writes the parents and tileset.json; N
// shards and the last step write the same files, byte for byte, as one run.
#pragma once

#include "export/images.h"
#include "export/scene_writer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr int LEAF_SIDE = 2;                // lots along each side of a grid's leaf
constexpr long LEAF_RUN = 4;                // footprints of a leaf, one after another in the file
constexpr long MAX_CONTENT_LOTS = 1024;     // lots of the largest parent with content: its
                                            // masses stay a few megabytes
constexpr double MASS_ERROR = 4.0;          // metres: about the depth of what the masses leave out
                                            // (windows, cornices, doors); with a 16-pixel target a
                                            // 1000-pixel-high view at 60 degrees brings the leaves
                                            // in within about 220 m, with 6 pixels 580 m
constexpr double MIN_COARSE_SIDE = 2.0;     // metres: a finished box joins the masses when its two
                                            // larger sides are this long and it has depth

// The file a tileset is written as, in the folder given.
constexpr const char* TILESET_FILE = "tileset.json";

// True when path names DIR/tileset.json (or tileset.json).
bool isTilesetPath(const std::string& path);

// How the lots of a city group into leaves.
struct TilePlan {
    bool footprints = false;  // lots of a footprint file; else of a grid
    int gridWidth = 0;        // the grid's lots along x; valid without footprints
    int gridHeight = 0;       // along z
    long features = 0;        // the footprint file's features; valid with footprints
    std::string run;          // what makes the city ("--seed 7 --grid 50x50 town.grammar"): the
                              // last step takes no leaf of another run

    long leaves() const;
    long leafOf(const int lot[2]) const;  // lot (i, j), or (number, 0) of a footprint
    // A grid's lots of the leaf, in the order the leaf is written.
    std::vector<std::pair<int, int>> gridLots(long leaf) const;
};

// The leaves of a shard: T, T + count, ... from T = index.
struct TileShard {
    long index = 0;
    long count = 1;
};

// Writes the leaves of a city or of a shard of it, in the order of their
// numbers: each leaf's lots must come together, leaf after leaf. A whole
// city (one shard) also gets its parents and tileset.json by finish. With
// compress every tile's geometry is compressed (makeSceneWriter), the
// parents' too: the shards' plan file tells the last step.
std::unique_ptr<SceneWriter> makeTilesetWriter(const TilePlan& plan, const TileShard& shard, int threads,
                                               bool compress = false);

// The last step: DIR's parents and tileset.json from the leaves' files.
// False, with error set to one line, when a leaf's file is missing or
// unreadable or a file cannot be written. bytes: of the files written.
bool writeTilesetTree(const std::string& folder, int threads, unsigned long long& bytes, std::string& error);

// A tile's glTF writer: binary, its images named in images' folder.
std::unique_ptr<SceneWriter> makeTileWriter(SharedImages& images, int threads, bool compress);
