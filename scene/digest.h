// Digests of components: equal lists give equal digests, and a change in
// any bit of any field (symbol, texturedSymbol, texture, spanTexture,
// position, size, rotation, mesh, shape, learning slots) gives another, as
// far as a 64-bit hash can tell. Both digests below walk the same fields.
#pragma once

#include "scene/component.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t DIGEST_START = 0xcbf29ce484222325ull;

// The digest of the list, going on from the digest of what came before it,
// so that the lists of a city chain into one. The same in every run and on
// every machine: it pins derivations in tests and lets separate runs of one
// city be compared lot by lot without their files.
uint64_t componentDigest(const std::vector<BuildingComponent>& components,
                         uint64_t previous = DIGEST_START);

// Of everything a picture takes from the buildings: every field but the
// learning slots, and each building's bounds. Good within one process only,
// and fast enough for every frame: taken afresh on every call, a changed
// list is noticed whoever changed it, and a new list that the allocator
// placed where the old one was is not mistaken for it.
uint64_t buildingsDigest(const std::vector<Building>& buildings);

// Sixteen lower-case hexadecimal digits.
std::string digestText(uint64_t digest);
