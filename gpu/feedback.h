// Generation on the graphics card: resources, the shader command and the runs.
#pragma once

// Query, colour clamping and the two record buffers; once, with the context current.
void createFeedbackResources();

// Install the graphics-card command keys ('5', 's', 'g') into the dispatcher.
void installGpuCommands();
