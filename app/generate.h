// `marrowick generate`: buildings made without a window, for pipelines.
#pragma once

#include "app/command_line.h"

// Generates what the options ask for and reports on standard output.
// Returns the exit status: 0 done, 1 the grammar did not load or a file
// (the output, the picture) could not be written.
int runGenerate(const GenerateOptions& options);

// `marrowick learn`: the rule learner on a learning file, its listing to
// standard output or to a file. Returns 0 done, 1 with one line on standard
// error when the learner cannot run, fails, or the file cannot be written.
int runLearn(const LearnCommandOptions& options);

// `marrowick tileset DIR`: the parents and tileset.json of a city whose
// shards wrote their leaves in DIR (export/tileset.h). Returns 0 done, 1
// with one line on standard error when a leaf is missing or a file cannot
// be read or written.
int runTileset(const TilesetCommandOptions& options);
