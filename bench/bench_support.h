// Shared by the benchmark files.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// The scanner writes a "!!" line for every "~" number and loading prints the
// grammar's listing; keep them out of the report while the iterations run.
class QuietStdout {
public:
    QuietStdout() : saved(dup(1))
    {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved;
};
