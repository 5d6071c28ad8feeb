// Files written under temporary names beside their final names and moved
// into place together once all of them are complete, so that a failed or
// interrupted export leaves nothing half-written under any name it writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();  // removes every temporary file not yet moved into place
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // A new temporary file in the folder of path, to become path. Null, with
    // error set to one line, when the folder does not exist, path names a
    // folder, or the file cannot be made.
    std::FILE* open(const std::string& path, std::string& error);

    // Closes every file and renames them in the reverse order of opening:
    // the first file opened, which refers to the others, appears last. False
    // with error set when a write failed; then none is renamed.
    bool commit(std::string& error);

    unsigned long long bytes() const { return byteCount; }  // in all files, once committed

private:
    struct Entry {
        std::string path;       // final name
        std::string temporary;  // name while written; empty once renamed
        std::FILE* file;        // open until commit
    };
    std::vector<Entry> entries;
    unsigned long long byteCount = 0;
};

// Whole-file helpers on a staged file or a spool. A write that fails keeps
// its reason for writeFailure: stdio remembers only that a write failed, and
// errno has moved on by the time the failure is reported.
bool writeBytes(std::FILE* file, const void* data, std::size_t size);
// Why the first failed writeBytes to file failed ("File too large", "No
// space left on device"); else the text of fallback, an errno, if not 0;
// else "write error".
std::string writeFailure(std::FILE* file, int fallback = 0);
// Forgets file's failure; called before the file is closed, after which its
// pointer may stand for another file.
void forgetWriteFailure(std::FILE* file);

// The folder part of a path ("" for a bare name) and the name without its
// folder and its last extension ("city" for "out/city.glb").
std::string folderOf(const std::string& path);
std::string stemOf(const std::string& path);
