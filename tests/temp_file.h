// Files and folders for tests under /tmp, removed when the object goes, and
// whole-file reads and writes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The whole file; empty when it cannot be read.
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A text written to a new file.
class TempFile {
public:
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/marrowick_test_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("cannot create a temporary file");
        close(fd);
        path_ = name;
        writeText(path_, text);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A new empty folder, removed with all it holds.
class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/marrowick_test_XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = name;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The working directory moved into a new temporary folder while the object
// lives: files the program reads and writes by fixed relative names (out.arff,
// temp.txt, shaders/, textures/) are the test's own, apart from the checkout's
// and from those of test processes running beside it.
class WorkingFolder : public TempFolder {
public:
    WorkingFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};
