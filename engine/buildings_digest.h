// A 64-bit digest of everything a picture takes from the buildings on screen:
// every component's box, turn, texture and mesh, and each building's bounds.
#pragma once

#include <cstdint>

// Of the global `buildings`, taken afresh on every call: a changed list is
// noticed whoever changed it, and a new list that the allocator placed where
// the old one was is not mistaken for it.
std::uint64_t digestBuildings();
