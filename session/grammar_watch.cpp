#include "session/grammar_watch.h"

#include "session/commands.h"
#include "session/grammar_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// What tells one save from the next without reading the file.
struct Stamp {
    long seconds = 0;
    long nanoseconds = 0;
    long long size = -1;

    bool operator==(const Stamp& other) const
    {
        return seconds == other.seconds && nanoseconds == other.nanoseconds && size == other.size;
    }
};

bool on = false;
unsigned lastLook = 0;
std::string watched;  // the file the stamp belongs to; empty: take a stamp first
Stamp stamp;

bool stampOf(const std::string& path, Stamp& result)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    result.seconds = static_cast<long>(status.st_mtim.tv_sec);
    result.nanoseconds = static_cast<long>(status.st_mtim.tv_nsec);
    result.size = static_cast<long long>(status.st_size);
    return true;
}

}  // namespace

void setReloadOnSave(bool enable)
{
    on = enable;
    watched.clear();
}

bool reloadOnSave()
{
    return on;
}

bool pollGrammarFile(unsigned nowMs)
{
    if (!on || grammarFileName.empty() || nowMs - lastLook < GRAMMAR_POLL_INTERVAL_MS)
        return false;
    lastLook = nowMs;
    Stamp now;
    // A file that is gone for a moment (an editor replacing it) is looked
    // at again next time.
    if (!stampOf(grammarFileName, now))
        return false;
    // Another file was loaded (or watching began): changes count from here.
    if (watched != grammarFileName) {
        watched = grammarFileName;
        stamp = now;
        return false;
    }
    if (now == stamp)
        return false;
    stamp = now;
    const std::string path = grammarFileName;
    std::printf("Reloading %s\n", path.c_str());
    if (loadGrammar(path))
        regenerate();
    return true;
}
