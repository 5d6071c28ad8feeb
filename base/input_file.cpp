/*
 * Opens a user's file only if it is a regular file, then either just checks it or reads it whole
 * up to a byte limit. Any failure is recorded as an InputProblem, with the system's error text
 * where there is one. openRegular closes the descriptor itself on any problem, so callers close
 * only a descriptor it returns. describeProblem turns the recorded problem into words.
 */
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opens path for reading when it is a regular file: the descriptor, or -1
// with file.problem set. Non-blocking, so that opening a pipe with no writer
// cannot hang; the flag changes nothing for a regular file.
int openRegular(const std::string& path, InputFile& file, struct stat& status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A path through a component that is not a folder (ENOTDIR) also counts as missing.
        file.problem = errno == ENOENT || errno == ENOTDIR ? InputProblem::Missing
                                                            : InputProblem::Unopenable;
        file.errorText = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &status) != 0) {
        file.problem = InputProblem::Unreadable;
        file.errorText = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        file.problem = InputProblem::Folder;
    } else if (!S_ISREG(status.st_mode)) {
        file.problem = InputProblem::NotRegular;
    }
    if (file.problem == InputProblem::None)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

InputFile checkInputFile(const std::string& path)
{
    InputFile file;
    struct stat status;
    const int fd = openRegular(path, file, status);
    if (fd >= 0)
        ::close(fd);
    return file;
}

InputFile readInputFile(const std::string& path, std::size_t limit)
{
    InputFile file;
    struct stat status;
    const int fd = openRegular(path, file, status);
    if (fd < 0)
        return file;
    // st_size of a regular file is never negative, so the widening cast keeps its value.
    if (static_cast<unsigned long long>(status.st_size) > limit) {
        file.problem = InputProblem::TooLarge;
    } else {
        // The file may grow while it is read: never read past the limit.
        std::size_t got = 0;
        // One byte more than the stated size, so a file of exactly that size ends with a zero read
        // and needs no regrowth.
        file.text.resize(static_cast<std::size_t>(status.st_size) + 1);
        for (;;) {
            if (got == file.text.size())
                file.text.resize(got + (got < limit ? limit + 1 - got : 1));
            const ssize_t n = ::read(fd, &file.text[got], file.text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.problem = InputProblem::Unreadable;
                file.errorText = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
            // Holding limit+1 bytes is how a file that grew past the limit is caught, whatever its
            // stated size was.
            if (got > limit) {
                file.problem = InputProblem::TooLarge;
                break;
            }
        }
        file.text.resize(got);
    }
    ::close(fd);
    // A failed read drops any partial text, so callers only ever get a whole file.
    if (file.problem != InputProblem::None)
        file.text.clear();
    return file;
}

std::string describeProblem(const InputFile& file, std::size_t limit)
{
    switch (file.problem) {
    case InputProblem::None: return "";
    case InputProblem::Missing: return "there is no such file";
    case InputProblem::Folder: return "it is a folder";
    case InputProblem::NotRegular: return "it is not a regular file";
    case InputProblem::Unopenable:
    case InputProblem::Unreadable: return file.errorText;
    case InputProblem::TooLarge:
        // Whole megabytes, rounded down: the default 16 << 20 gives "16 MB".
        return "it is larger than " + std::to_string(limit >> 20) + " MB";
    }
    return "";
}
