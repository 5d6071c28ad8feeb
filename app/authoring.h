// The window's tools for writing grammars: the grammar check after every
// load, rule statistics kept for every generation (Tools > Rule Statistics),
// and Reload on Save (Tools menu, --watch).
#pragma once

// Called once at start-up, before the first grammar is loaded.
void installAuthoringTools();

// Turn Reload on Save on or off and say so on the console.
void switchReloadOnSave(bool on);

// Tools > Rule Statistics: the counts of the last generation.
void showRuleStatistics();
