// Placeholder until the graphics-card path lands.
#include "gpu/feedback.h"

void createFeedbackResources() {}
void installGpuCommands() {}
