// A text written to a new file under /tmp, removed when the object goes.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

class TempFile {
public:
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/marrowick_test_XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            (void)!write(fd, text.data(), text.size());
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
