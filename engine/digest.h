// Digests of component lists: equal lists give equal digests, and a change
// in any bit of any field (symbol, texturedSymbol, texture, spanTexture,
// position, size, rotation, mesh, learning slots) gives another, as far as a 64-bit hash can tell.
// They pin derivations in tests and let separate runs of one city be
// compared lot by lot without their files.
#pragma once

#include "engine/component.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t DIGEST_START = 0xcbf29ce484222325ull;

// The digest of the list, going on from the digest of what came before it,
// so that the lists of a city chain into one.
uint64_t componentDigest(const std::vector<BuildingComponent>& components,
                         uint64_t previous = DIGEST_START);

// Sixteen lower-case hexadecimal digits.
std::string digestText(uint64_t digest);
