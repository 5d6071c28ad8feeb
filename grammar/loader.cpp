// Placeholder until the parser lands.
#include "grammar/loader.h"

void loadGrammar(const std::string&) {}
void clearGrammar() {}
void printGrammar(const Grammar&) {}
