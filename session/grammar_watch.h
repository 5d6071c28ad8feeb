// Reload on save: while it is on, the grammar file last loaded is looked at
// about twice a second (the window calls pollGrammarFile from its frame
// timer; there is no thread). When its modification time or size has changed
// it is loaded again as key 'q' does and, if it loaded, the building or city
// that was shown is generated again from the seed it was made with, so only
// the grammar's change shows. A file caught half-written fails to load and
// leaves the picture as it was; the next save that loads wins.
#pragma once

constexpr unsigned GRAMMAR_POLL_INTERVAL_MS = 500;

void setReloadOnSave(bool on);
bool reloadOnSave();

// Look at the file if the interval has passed since the last look (nowMs
// from tickCount(), base/clock.h). True when the grammar was loaded again.
bool pollGrammarFile(unsigned nowMs);
