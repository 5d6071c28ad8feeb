/*
 * Stages output files under hidden temporary names in their final folders and renames them only
 * after every one was closed without error. The destructor removes each temporary still named, so
 * an abandoned or failed StagedFiles leaves no file under a final name. A process-wide map,
 * guarded by a mutex, keeps the errno of each stream's first failed writeBytes, because stdio
 * records only that a write failed. writeFailure reads that reason, and forgetWriteFailure drops
 * it before the stream is closed.
 */
#include "export/staged_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// The reason of each open file's first failed write, by its stream.
std::mutex failuresLock;
std::map<const std::FILE*, int> failures;

bool isFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The permissions a plain new file would get: mkstemp makes its files
// private, and an export is meant to be shared.
mode_t newFileMode()
{
    // umask can only be read by setting it, so it is set to 0 and put straight back; with a mask
    // of 022 the mode is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder, so "out/city.glb" gives "out/", and folder + name needs no
    // separator.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string stemOf(const std::string& path)
{
    std::string name = path.substr(folderOf(path).size());
    const std::size_t dot = name.rfind('.');
    // A leading dot belongs to the name: ".hidden" stays ".hidden", while "a.b.glb" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

StagedFiles::~StagedFiles()
{
    for (Entry& entry : entries) {
        if (entry.file) {
            forgetWriteFailure(entry.file);
            std::fclose(entry.file);
        }
        if (!entry.temporary.empty())
            std::remove(entry.temporary.c_str());
    }
}

std::FILE* StagedFiles::open(const std::string& path, std::string& error)
{
    const std::string folder = folderOf(path);
    if (!folder.empty() && !isFolder(folder)) {
        struct stat status;
        // A stat failing for any reason but ENOENT, such as a permission error, counts as the
        // folder existing and gives "is not a folder".
        const bool exists = stat(folder.c_str(), &status) == 0 || errno != ENOENT;
        error = "cannot write " + path + ": " +
                (exists ? folder + " is not a folder" : "folder " + folder + " does not exist");
        return nullptr;
    }
    // An empty path, or one ending in a slash, names no file.
    if (path.empty() || path.back() == '/' || isFolder(path)) {
        error = "cannot write " + path + ": it is a folder";
        return nullptr;
    }
    // The temporary is a hidden file in the same folder, so the rename in commit stays on one file
    // system: "out/city.glb" is written as "out/.city.glb." followed by mkstemp's six characters.
    std::string temporary = folder + "." + path.substr(folder.size()) + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    fchmod(fd, newFileMode());
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        std::remove(temporary.c_str());
        return nullptr;
    }
    // Once recorded, the temporary is removed by the destructor if commit never renames it.
    entries.push_back({path, temporary, file});
    return file;
}

bool StagedFiles::commit(std::string& error)
{
    bool written = true;
    for (Entry& entry : entries) {
        // Every file is closed even after one has failed, and only the first failure is reported.
        const bool failed = std::ferror(entry.file) != 0;
        const std::string failure = writeFailure(entry.file);
        forgetWriteFailure(entry.file);
        // ftell before fclose gives the bytes written; they are counted even for a file that
        // failed.
        const long size = std::ftell(entry.file);
        errno = 0;
        const bool closed = std::fclose(entry.file) == 0;
        if ((failed || !closed) && written) {
            error = "cannot write " + entry.path + ": " +
                    (failed || errno == 0 ? failure : std::string(std::strerror(errno)));
            written = false;
        }
        entry.file = nullptr;
        byteCount += size > 0 ? static_cast<unsigned long long>(size) : 0;
    }
    if (!written)
        return false;
    // If a rename fails partway, the files renamed before it stay in place, and the destructor
    // removes the remaining temporaries.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (std::rename(entry->temporary.c_str(), entry->path.c_str()) != 0) {
            error = "cannot write " + entry->path + ": " + std::strerror(errno);
            return false;
        }
        entry->temporary.clear();
    }
    return true;
}

bool writeBytes(std::FILE* file, const void* data, std::size_t size)
{
    if (size == 0)
        return true;
    // errno is cleared, so a short write that sets no errno stores 0, which writeFailure treats as
    // no reason.
    errno = 0;
    if (std::fwrite(data, 1, size, file) == size)
        return true;
    const int reason = errno;
    std::lock_guard<std::mutex> lock(failuresLock);
    // emplace does not replace an existing entry, so the first failure's reason is the one kept.
    failures.emplace(file, reason);
    return false;
}

std::string writeFailure(std::FILE* file, int fallback)
{
    int reason = fallback;
    {
        std::lock_guard<std::mutex> lock(failuresLock);
        const auto found = failures.find(file);
        // A stored 0 falls back to the caller's errno; with neither, the text is "write error".
        if (found != failures.end() && found->second != 0)
            reason = found->second;
    }
    return reason != 0 ? std::strerror(reason) : "write error";
}

void forgetWriteFailure(std::FILE* file)
{
    std::lock_guard<std::mutex> lock(failuresLock);
    failures.erase(file);
}
