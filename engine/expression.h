// Evaluation of parameter and requirement expressions (postfix tokens).
//
// Arithmetic is single-precision float. Truth values are 1.0 and -1.0; a
// requirement holds when its value is greater than 0. A `rand` call draws from
// the process's generator, records the draw into `currentComponent` while
// learning is on and, while decision rules are on, is drawn again until the
// learned rules accept it.
#pragma once

#include "grammar/model.h"

// The decision redraw loop of one draw gives up after this many rejected draws
// and keeps the last one: rules that reject every value, or a slot that cannot
// change (learning off), would otherwise redraw for ever.
constexpr int MAX_REDRAWS = 1000;

// Draws whose redraw loop gave up since the last takeRedrawLimitHits().
int takeRedrawLimitHits();
void noteRedrawLimitHit();

float evaluate(const Expression& expression);
float evaluateOperand(const ExprToken& token);

// The value of the expression's first token, read without evaluation (the
// number of a relative size such as 2^). 0 for an empty expression.
float relativeValue(const Expression& expression);

// Over params[start] .. params[count - 1]: the sum of the values of the
// relative parameters, respectively of all the others.
float sumRelative(const Expression* params, int count, int start);
float sumAbsolute(const Expression* params, int count, int start);

// One learning event at an attribute site: draw with `draw()`, record the
// value into currentComponent (while learning is on and the component has the
// slot) and, while decision rules are on, draw again until they accept it or
// the redraws are spent. Returns the kept value.
void recordDraw(int attributeIndex, float value);
bool decisionAccepts(int attributeIndex);

// The redraws of one draw are shared with the draws nested in its bounds,
// rand(rand(a, b), c), so that nesting cannot multiply them.
class RedrawBudget {
public:
    RedrawBudget();   // the outermost draw opens MAX_REDRAWS redraws
    ~RedrawBudget();
    bool take();      // false once they are spent
};

template <typename DrawFunction>
float drawAtSite(int attributeIndex, DrawFunction draw)
{
    RedrawBudget budget;
    for (;;) {
        const float value = draw();
        recordDraw(attributeIndex, value);
        if (decisionAccepts(attributeIndex))
            return value;
        if (!budget.take()) {
            noteRedrawLimitHit();
            return value;
        }
    }
}
