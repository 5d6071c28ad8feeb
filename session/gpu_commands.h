// The graphics-card keys as session commands: '5' makes the program, 's' and
// 'g' derive a building and the city of key 'c''s size on the card, each a
// generation the session records, and '9' times 50 runs of 's'.
#pragma once

// Install the keys '5', 's', 'g' and '9' into the dispatcher
// (session/commands.h); needs the canvas's context whenever a key runs.
void installGpuCommands();
