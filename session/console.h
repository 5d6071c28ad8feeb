// The console is part of the interface: every line reaches a pipe or a log as
// soon as it is written.
#pragma once

// Make standard output line-buffered whatever it is connected to. Called once
// at start-up; std::cout stays synchronised with stdio, so it follows too.
void initConsole();
