// A temporary file beside an output that holds what a writer must place
// after something it learns only at the end (a glTF's JSON comes before its
// buffer but describes all of it), so that lots are written as they come and
// memory does not grow with the city. The file has no name from the moment
// it is made: nothing is left behind, whatever happens to the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class Spool {
public:
    Spool() = default;
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // In the folder of path (on the output's file system, where there is room
    // for the output). False, with error set to one line, when it cannot.
    bool open(const std::string& path, std::string& error);

    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    uint64_t size() const { return written; }

    // Everything written, appended to out. False, with error set to one line
    // naming path, when a write to the spool or to out failed.
    bool copyTo(std::FILE* out, const std::string& path, std::string& error);

    // Gives the spool's space back (tens of megabytes of a city's geometry
    // take the kernel a while to free); nothing is written after.
    void close();

private:
    bool copyByReading(std::FILE* out, const std::string& path, std::string& error);

    std::FILE* file = nullptr;
    uint64_t written = 0;
};
