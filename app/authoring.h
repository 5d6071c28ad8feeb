// The tools for writing grammars: in the window the grammar check after
// every load, rule statistics kept for every generation (Tools > Rule
// Statistics) and Reload on Save (Tools menu, --watch); on the command line
// `marrowick check`.
#pragma once

#include "app/command_line.h"
#include "grammar/check.h"

// Called once at start-up, before the first grammar is loaded.
void installAuthoringTools();

// Turn Reload on Save on or off and say so on the console.
void switchReloadOnSave(bool on);

// Tools > Rule Statistics: the counts of the last generation.
void showRuleStatistics();

// The check as the program runs it: textures under textures/, read by the
// renderer's image decoder; assets read as Model reads them.
CheckOptions programCheckOptions();

// `marrowick check GRAMMAR`, or with --sites the grammar's attribute sites.
// Returns the exit status: 0 no warnings (or the sites listed), 1 warnings,
// 2 the grammar does not load.
int runCheck(const CheckCommandOptions& options);
