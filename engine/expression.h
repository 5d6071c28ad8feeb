// Evaluation of parameter and requirement expressions (postfix tokens).
//
// Arithmetic is single-precision float. Truth values are 1.0 and -1.0; a
// requirement holds when its value is greater than 0. A `rand` call draws from
// the state's generator, records the draw into its current component while
// learning is on and, while decision rules are on, is drawn again until the
// learned rules accept it.
#pragma once

#include "engine/derivation_state.h"
#include "grammar/model.h"

// The decision redraw loop of one draw gives up after this many rejected draws
// and keeps the last one: rules that reject every value, or a slot that cannot
// change (learning off), would otherwise redraw for ever.
constexpr int MAX_REDRAWS = 1000;

// Draws whose redraw loop gave up since the last takeRedrawLimitHits(), in
// the default state.
int takeRedrawLimitHits();

// With the state's variables, generator and switches; without a state, with
// the default one (engine/engine_state.h).
float evaluate(DerivationState& state, const Expression& expression);
float evaluate(const Expression& expression);

// The value of the expression's first token, read without evaluation (the
// number of a relative size such as 2^). 0 for an empty expression.
float relativeValue(const Expression& expression);

// Over params[start] .. params[count - 1]: the sum of the values of the
// relative parameters, respectively of all the others.
float sumRelative(DerivationState& state, const Expression* params, int count, int start);
float sumAbsolute(DerivationState& state, const Expression* params, int count, int start);

// One learning event at an attribute site: draw with `draw()`, record the
// value into the state's current component (while learning is on and the
// component has the slot) and, while decision rules are on, draw again until
// they accept it or the redraws are spent. Returns the kept value.
void recordDraw(DerivationState& state, int attributeIndex, float value);
bool decisionAccepts(DerivationState& state, int attributeIndex);

// The redraws of one draw are shared with the draws nested in its bounds,
// rand(rand(a, b), c), so that nesting cannot multiply them.
class RedrawBudget {
public:
    explicit RedrawBudget(DerivationState& state)  // the outermost draw opens MAX_REDRAWS redraws
        : state(state)
    {
        if (state.drawNesting++ == 0)
            state.redrawsLeft = MAX_REDRAWS;
    }
    ~RedrawBudget() { --state.drawNesting; }
    RedrawBudget(const RedrawBudget&) = delete;
    RedrawBudget& operator=(const RedrawBudget&) = delete;

    bool take()  // false once they are spent
    {
        if (state.redrawsLeft <= 0)
            return false;
        --state.redrawsLeft;
        return true;
    }

private:
    DerivationState& state;
};

template <typename DrawFunction>
float drawAtSite(DerivationState& state, int attributeIndex, DrawFunction draw)
{
    RedrawBudget budget(state);
    for (;;) {
        const float value = draw();
        recordDraw(state, attributeIndex, value);
        if (decisionAccepts(state, attributeIndex))
            return value;
        if (!budget.take()) {
            ++state.redrawLimitHits;
            return value;
        }
    }
}
