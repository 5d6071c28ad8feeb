// Keys 's' and 'g': the runs that derive on the graphics card with the
// program that key '5' built (gpu/feedback.h), and what they hand back.
#pragma once

#include "scene/component.h"
#include "gpu/feedback.h"

#include <vector>

// Whether key '5' has made a program; without one, says so in one line.
bool haveFeedbackProgram();
// A run's first line, "Generating WHAT using shader"; false, after saying
// so, when there is no program to run.
bool announceGpuRun(const char* what);
// Once announced: the building of key 's', or the city of `lots` lots of
// key 'g', returned after the line of what was made and how long it took.
std::vector<Building> runGpuBuilding();
std::vector<Building> runGpuCity(int lots);

// Records the passes of a run could not make, and why.
struct RecordLoss {
    double overEmitLimit = 0;    // a component wanted more than the shader may emit
    double overCapacity = 0;     // a pass made more than the buffers could take
    int emitLimit = 0;           // records one component may make in a pass
};

// The pass loop: draws `count` records from the send buffer through the
// program for the given number of passes; returns the records now in send.
// A pass that overflows its receive buffer grows it and runs again.
int runGpuDerivation(int count, int passes, RecordLoss& loss);

// The capacity of a record buffer, in records.
int recordCapacity(unsigned buffer);

// A read-back record as a component, names from the symbol table.
BuildingComponent recordToComponent(const ComponentRecord& record);
