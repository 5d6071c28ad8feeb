#include "export/spool.h"

#include "export/staged_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

Spool::~Spool()
{
    close();
}

void Spool::close()
{
    if (file) {
        forgetWriteFailure(file);
        std::fclose(file);
        file = nullptr;
    }
}

bool Spool::open(const std::string& path, std::string& error)
{
    const std::string folder = folderOf(path);
    std::string name = folder + "." + path.substr(folder.size()) + ".spool.XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    unlink(name.c_str());
    file = fdopen(fd, "w+b");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Fewer, larger writes: a spool takes a city's geometry.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return true;
}

void Spool::write(const void* data, std::size_t size)
{
    written += size;
    writeBytes(file, data, size);
}

namespace {

// Whether copy_file_range cannot copy between these two files at all (other
// file systems, an old kernel, a file system without it), as opposed to a
// write that failed.
bool cannotCopyInKernel(int reason)
{
    return reason == EXDEV || reason == ENOSYS || reason == EOPNOTSUPP || reason == EINVAL;
}

}  // namespace

bool Spool::copyTo(std::FILE* out, const std::string& path, std::string& error)
{
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = "cannot write " + path + ": " + writeFailure(file, errno);
        return false;
    }
    if (std::fflush(out) != 0) {
        error = "cannot write " + path + ": " + writeFailure(out, errno);
        return false;
    }
    // A city's geometry is tens of megabytes: the kernel copies it without
    // passing it through this process.
    off_t from = 0;
    while (static_cast<uint64_t>(from) < written) {
        const ssize_t copied =
            copy_file_range(fileno(file), &from, fileno(out), nullptr, static_cast<std::size_t>(written - from), 0);
        if (copied > 0)
            continue;
        if (copied < 0 && from == 0 && cannotCopyInKernel(errno))
            return copyByReading(out, path, error);
        error = "cannot write " + path + ": " + (copied < 0 ? std::strerror(errno) : "spool shorter than written");
        return false;
    }
    // stdio keeps its own idea of where out stands.
    if (std::fseek(out, 0, SEEK_END) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Spool::copyByReading(std::FILE* out, const std::string& path, std::string& error)
{
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        error = "cannot write " + path + ": " + writeFailure(file, errno);
        return false;
    }
    std::vector<char> chunk(1 << 20);
    uint64_t left = written;
    while (left > 0) {
        const std::size_t want = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        const std::size_t got = std::fread(chunk.data(), 1, want, file);
        if (got != want) {
            error = "cannot write " + path + ": " + writeFailure(file, errno);
            return false;
        }
        if (!writeBytes(out, chunk.data(), got)) {
            error = "cannot write " + path + ": " + writeFailure(out);
            return false;
        }
        left -= got;
    }
    return true;
}
