// How freed memory goes back to the system.
#pragma once

// Keeps freed memory in the process for the next derivation or export
// instead of handing it back after every large free. By default the C
// library maps each large block (a component list growing past 128 KB) fresh
// from the system and trims the heap's top on every free, so every city pays
// again for every page it touches: a third of a large city's derivation time
// went to page faults. Call once, first thing in main.
void keepFreedMemoryForReuse();
