// "Generate Prog": one building derived step by step on the start lot, its
// progress drawn every fifth step.
#include "app/main_window.h"

#include "engine/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "grammar/model.h"
#include "render/scene.h"

#include <GL/gl.h>

#include <utility>
#include <vector>

namespace {

constexpr long DRAW_EVERY = 5;            // steps between drawn states
constexpr unsigned DRAW_PERIOD_MS = 1000; // drawing time after which the rate halves

}  // namespace

// Draws under the projection and view of the last frame. deriveStep applies
// the derivation guards, so the loop ends for any grammar. A drawing costs
// time in proportion to the components on screen, so drawing every fifth step
// of a long derivation would cost the square of its length: each time the
// drawing has taken DRAW_PERIOD_MS the stride doubles. A short derivation is
// drawn every fifth step; a long one spends a logarithmic number of periods
// drawing, and its end is set by the rewrite guard.
long MainWindow::deriveProgressive(FXObject*, FXSelector, void*)
{
    BuildingComponent axiom = makeLot(0, 0, 0);
    buildings.clear();
    std::vector<BuildingComponent> final;
    std::vector<BuildingComponent> active{axiom};
    canvas->makeCurrent();

    long stride = DRAW_EVERY;
    unsigned drawingMs = 0;
    for (long step = 0; !active.empty(); ++step) {
        deriveStep(loadedGrammar, active, final);
        if (step % stride != 0)
            continue;

        unsigned start = tickCount();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::vector<BuildingComponent> activeTemp(active.rbegin(), active.rend());  // top first
        drawComponentList(activeTemp);
        drawComponentList(final);
        if (glVisual->isDoubleBuffer())
            canvas->swapBuffers();

        drawingMs += tickCount() - start;
        if (drawingMs >= DRAW_PERIOD_MS) {
            drawingMs = 0;
            stride *= 2;
        }
    }

    buildings.emplace_back(std::move(final));
    return 1;
}
