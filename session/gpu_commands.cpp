#include "session/gpu_commands.h"

#include "engine/engine_state.h"
#include "gpu/feedback.h"
#include "gpu/gpu_runs.h"
#include "gpu/shader_generator.h"
#include "grammar/model.h"
#include "session/commands.h"

#include <iostream>
#include <string>

namespace {

// A grammar the card cannot derive is derived on the processor instead,
// after one line that says why.
bool onProcessorInstead(const char* what)
{
    const std::string word = cardCannotDerive(loadedGrammar);
    if (word.empty())
        return false;
    std::cout << "The graphics card cannot derive " << word << ": the " << what << " is derived on the processor"
              << std::endl;
    return true;
}

void shaderKey()
{
    const std::string word = cardCannotDerive(loadedGrammar);
    if (!word.empty())
        std::cout << "The graphics card cannot derive " << word
                  << ": keys s and g derive this grammar on the processor" << std::endl;
    generateShader();
}

void gpuBuildingKey()
{
    if (onProcessorInstead("building")) {
        generateBuilding();
        return;
    }
    if (!announceGpuRun("building"))
        return;
    beginGeneration(BUILDING_GENERATION, false);
    buildings = runGpuBuilding();
}

void gpuCityKey()
{
    if (onProcessorInstead("city")) {
        generateCity();
        return;
    }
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
    installKeyHandler('5', shaderKey);
    installKeyHandler('s', gpuBuildingKey);
    installKeyHandler('g', gpuCityKey);
    installKeyHandler('9', gpuBenchmarkKey);
}
