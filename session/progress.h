// Progress of a long generation, for a person watching a terminal: one line
// on standard error, rewritten in place, once the work has taken longer than
// a second; nothing when the stream is not a terminal (a log or a pipe).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class ProgressLine {
public:
    using Clock = std::function<double()>;  // seconds, from any fixed point

    static constexpr double SHOW_AFTER = 1.0;      // seconds before the first line
    static constexpr double REWRITE_EVERY = 0.25;  // seconds between rewrites

    // out: where the line goes, null for nowhere.
    ProgressLine(std::FILE* out, long totalLots, Clock now = steadySeconds);

    void lotDone(unsigned long components);  // components of the lot just made
    void finish();                           // shows the last state and ends the line, if one was shown

    // "12 of 2500 lots, 4801 components, 1.23 million components/s"
    static std::string text(long lots, long totalLots, unsigned long components, double seconds);

    static double steadySeconds();

private:
    void show(double now);

    std::FILE* out;
    long totalLots;
    Clock now;
    double start;
    double lastShown = -1;  // time of the last line; -1 before the first
    long lots = 0;
    unsigned long components = 0;
    std::size_t shownLength = 0;
};

// Standard error when it is a terminal, else null.
std::FILE* terminalStderr();
