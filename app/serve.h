// `marrowick serve`: a city written as 3D Tiles, or one .glb, and the viewer
// page, over HTTP to a browser on this machine (127.0.0.1 only).
#pragma once

#include "app/command_line.h"

// Prints "Serving DIR at http://127.0.0.1:N/" and serves until SIGINT or
// SIGTERM; returns 0 then. Returns 1 after one line on standard error when
// DIR holds nothing to show, the viewer page is not built, or the port cannot
// be listened on.
int runServe(const ServeCommandOptions& options);
