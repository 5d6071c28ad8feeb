// "Generate Prog": one building derived step by step on the start lot, its
// progress drawn every fifth step, less and less often on a very long one.
#include "app/main_window.h"
#include "base/clock.h"

#include "session/commands.h"
#include "engine/derivation.h"
#include "session/draw_schedule.h"
#include "engine/engine_state.h"
#include "grammar/model.h"
#include "render/scene.h"
#include "session/frame.h"

#include <GL/gl.h>

#include <utility>
#include <vector>

// Draws under the projection and view of the last frame, as the schedule
// says. Each step applies the derivation guards, so the loop ends for any
// grammar.
long MainWindow::deriveProgressive(FXObject*, FXSelector, void*)
{
    beginGeneration(BUILDING_GENERATION);
    BuildingComponent axiom = makeLot(0, 0, 0, learningEnabled);
    buildings.clear();
    std::vector<BuildingComponent> final;
    std::vector<BuildingComponent> active{axiom};
    canvas->makeCurrent();

    Derivation derivation(loadedGrammar);
    defaultDerivationState().noiseSeed = defaultDerivationState().random.current();  // as derive() does
    DrawSchedule schedule;
    for (long step = 0; !active.empty(); ++step) {
        derivation.step(active, final);
        if (!schedule.due(step))
            continue;

        unsigned start = tickCount();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::vector<BuildingComponent> activeTemp(active.rbegin(), active.rend());  // top first
        drawComponentList(activeTemp, sessionRenderSettings());
        drawComponentList(final, sessionRenderSettings());
        if (glVisual->isDoubleBuffer())
            canvas->swapBuffers();

        schedule.drew(tickCount() - start);
    }

    buildings.emplace_back(std::move(final));
    // The canvas shows a step, maybe not the last: the next frame draws the
    // building, even one equal to the building shown before.
    redrawDue = true;
    return 1;
}
