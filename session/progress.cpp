/*
 * Counts finished lots and their components and, when given a stream, rewrites one line in place:
 * first after a second, then at most every quarter second. finish shows the last state and ends
 * the line only if a line was shown. The clock is passed in, so callers can supply their own time.
 */
#include "session/progress.h"

#include <chrono>
#include <unistd.h>

// The clock is read only when there is a stream, so with a null stream it is never called.
ProgressLine::ProgressLine(std::FILE* out, long totalLots, Clock now)
    : out(out), totalLots(totalLots), now(std::move(now)), start(out ? this->now() : 0)
{
}

double ProgressLine::steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string ProgressLine::text(long lots, long totalLots, unsigned long components, double seconds)
{
    char line[160];
    // Zero seconds gives a rate of 0 instead of a division by zero.
    const double rate = seconds > 0 ? components / seconds / 1e6 : 0;
    std::snprintf(line, sizeof line, "%ld of %ld lots, %lu components, %.2f million components/s",
                  lots, totalLots, components, rate);
    return line;
}

void ProgressLine::lotDone(unsigned long lotComponents)
{
    ++lots;
    components += lotComponents;
    if (!out)
        return;
    const double t = now();
    // Example: the first line shows at start+1.1; a call at +1.2 is skipped (0.1 < 0.25), and one
    // at +1.4 shows.
    if (t - start < SHOW_AFTER || (lastShown >= 0 && t - lastShown < REWRITE_EVERY))
        return;
    show(t);
}

void ProgressLine::finish()
{
    if (!out || lastShown < 0)
        return;
    show(now());
    std::fputc('\n', out);
    std::fflush(out);
    // Reset to -1, so a second finish writes nothing.
    lastShown = -1;
}

// Back to the start of the line; spaces cover what a longer line left.
void ProgressLine::show(double t)
{
    const std::string line = text(lots, totalLots, components, t - start);
    // Example: a 60-character line followed by a 55-character one gets 5 spaces.
    const std::size_t pad = shownLength > line.size() ? shownLength - line.size() : 0;
    std::fprintf(out, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    std::fflush(out);
    shownLength = line.size();
    lastShown = t;
}

std::FILE* terminalStderr()
{
    return isatty(STDERR_FILENO) ? stderr : nullptr;
}
