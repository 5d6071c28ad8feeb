// When "Generate Prog" draws the derivation it runs: every fifth step at
// first. A drawing costs time in proportion to the components on screen, so
// drawing every fifth step of a long derivation would cost the square of its
// length: each time the drawings have taken another DRAW_PERIOD_MS the stride
// doubles, and a long derivation spends a logarithmic number of periods
// drawing.
#pragma once

class DrawSchedule {
public:
    static constexpr long DRAW_EVERY = 5;            // steps between drawings at first
    static constexpr unsigned DRAW_PERIOD_MS = 1000; // drawing time after which the stride doubles

    // Whether step (0 for the rewrite of the axiom) is drawn.
    bool due(long step) const { return step % stride_ == 0; }

    // A drawing took ms milliseconds.
    void drew(unsigned ms)
    {
        spentMs_ += ms;
        if (spentMs_ >= DRAW_PERIOD_MS) {
            spentMs_ = 0;
            stride_ *= 2;
        }
    }

private:
    long stride_ = DRAW_EVERY;
    unsigned spentMs_ = 0;
};
