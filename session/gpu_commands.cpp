#include "session/gpu_commands.h"

#include "engine/engine_state.h"
#include "gpu/feedback.h"
#include "gpu/gpu_runs.h"
#include "session/commands.h"

namespace {

void gpuBuildingKey()
{
    if (!announceGpuRun("building"))
        return;
    beginGeneration(BUILDING_GENERATION, false);
    buildings = runGpuBuilding();
}

void gpuCityKey()
{
    if (!announceGpuRun("city"))
        return;
    beginGeneration(CITY_GENERATION, false);
    buildings = runGpuCity(cityGridSize * cityGridSize);
}

// Without a program every run would print the same line and the averages
// would count whatever building is on screen: say it once and stop.
void gpuBenchmarkKey()
{
    if (haveFeedbackProgram())
        benchmarkKey('9');
}

}  // namespace

void installGpuCommands()
{
    installKeyHandler('5', generateShader);
    installKeyHandler('s', gpuBuildingKey);
    installKeyHandler('g', gpuCityKey);
    installKeyHandler('9', gpuBenchmarkKey);
}
