// The program's command line: the input's pieces between NULs or newlines
// are the arguments after the program's name, parsed exactly as main()
// parses them. Nothing runs: no window, no generation, no file. Checked:
// bad usage exits with status 2 after one line on standard error, help and
// version with 0 and nothing there, and what is parsed holds what the
// commands rely on.
#include "app/command_line.h"
#include "export/scene_writer.h"
#include "export/tileset.h"

#include "tests/fuzz/fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The loop below stops once 256 arguments follow the program's name.
constexpr std::size_t MAX_ARGUMENTS = 256;  // more says nothing new about the parse

// Prints the broken rule along with everything the parse wrote, then aborts so that the fuzzer
// keeps the input.
[[noreturn]] void fail(const std::string& what, const std::string& errors)
{
    std::fprintf(stderr, "command line check failed: %s; standard error was:\n%s", what.c_str(), errors.c_str());
    std::abort();
}

// What the parse wrote to the stream `stderr`. The sanitizers' reports go
// to the descriptor itself and stay visible.
class CapturedErrors {
public:
    // Replaces the stderr FILE pointer with an in-memory stream. That stream's buffer and length
    // hold the text once the stream is closed.
    CapturedErrors() : saved(stderr) { stderr = open_memstream(&buffer, &length); }
    ~CapturedErrors()
    {
        restore();
        std::free(buffer);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    // Restores first: closing the memory stream is what makes the buffer and the length complete.
    std::string text()
    {
        restore();
        return std::string(buffer, length);
    }

private:
    std::FILE* saved;
    char* buffer = nullptr;
    std::size_t length = 0;

    // The check makes a second call do nothing, so the destructor after text() neither closes
    // twice nor replaces the saved stream.
    void restore()
    {
        if (stderr != saved) {
            std::fclose(stderr);
            stderr = saved;
        }
    }
};

void checkParsed(const CommandLine& line, const std::vector<char*>& argv, const std::string& errors)
{
    // Exit status 0 is help or version, which must say nothing on standard error.
    if (line.command == Command::Exit) {
        if (line.exitStatus == 0) {
            if (!errors.empty())
                fail("help or version wrote to standard error", errors);
            return;
        }
        // Any other exit is bad usage and must use status 2.
        if (line.exitStatus != 2)
            fail("exit status " + std::to_string(line.exitStatus) + " for bad usage", errors);
        // Empty text already fails the prefix test, so back() is never read on an empty string.
        // The only newline must be the last character.
        if (errors.rfind("marrowick: ", 0) != 0 || errors.back() != '\n' ||
            errors.find('\n') != errors.size() - 1)
            fail("bad usage is not one line starting \"marrowick: \"", errors);
        return;
    }
    if (!errors.empty())
        fail("a command that runs wrote to standard error", errors);
    switch (line.command) {
    case Command::Window: {
        const std::vector<char*>& toolkit = line.window.toolkitArgs;
        // The first entry must be the same pointer as argv[0], not merely the same text, and the
        // list must end with a null.
        if (toolkit.size() < 2 || toolkit.front() != argv[0] || toolkit.back() != nullptr)
            fail("toolkit arguments are not the program's name, options, then a null", errors);
        // Gallery sides must lie between 1 and 20, and threads between 1 and MAX_THREADS.
        if (line.window.galleryWidth < 1 || line.window.galleryHeight < 1 || line.window.galleryWidth > 20 ||
            line.window.galleryHeight > 20)
            fail("the window accepted a gallery size out of range", errors);
        if (line.window.threads < 1 || line.window.threads > MAX_THREADS)
            fail("the window accepted a thread count out of range", errors);
        break;
    }
    case Command::Generate: {
        const GenerateOptions& options = line.generate;
        const bool tiles = isTilesetPath(options.output);
        // An empty output is accepted. Any other output must have a known format or be a tileset
        // path, and a tileset needs a city.
        if (!options.output.empty() && exportFormatOf(options.output) == ExportFormat::Unknown && !tiles)
            fail("generate accepted an output of no known format", errors);
        if (tiles && !options.city)
            fail("generate accepted a tileset of one building", errors);
        const PictureOptions& picture = options.picture;
        if (picture.width < 1 || picture.width > 8192 || picture.height < 1 || picture.height > 8192)
            fail("generate accepted a picture size out of range", errors);
        if (options.gridWidth < 1 || options.gridHeight < 1)
            fail("generate accepted an empty grid", errors);
        const ShardOption& shard = options.shard;
        // A shard must lie inside its count and needs a seed: index 3 of count 3, or any shard
        // without a seed, fails.
        if (shard.given && (shard.count < 1 || shard.index < 0 || shard.index >= shard.count || !options.seed.given))
            fail("generate accepted a shard that is no part of one city", errors);
        if (options.threads < 1 || options.threads > MAX_THREADS)
            fail("generate accepted a thread count out of range", errors);
        break;
    }
    case Command::Serve:
        if (line.serve.port < 0 || line.serve.port > 65535)
            fail("serve accepted a port out of range", errors);
        break;
    case Command::Tileset:
        // The folder must end in '/' so that file names can be appended to it directly.
        if (line.tileset.folder.empty() || line.tileset.folder.back() != '/')
            fail("tileset accepted a folder it cannot put a file name after", errors);
        if (line.tileset.threads < 1 || line.tileset.threads > MAX_THREADS)
            fail("tileset accepted a thread count out of range", errors);
        break;
    case Command::Learn:
    case Command::Check:
    case Command::Exit: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Help is printed to standard output, which the capture below does not cover.
    silenceConsole();  // help goes to standard output
    std::vector<std::string> arguments{"marrowick"};
    std::string piece;
    // Running i up to size flushes the last piece. Empty pieces between separators are kept, but a
    // trailing empty one is dropped: "a\0\0b" gives "a", "", "b", and "a\n" gives only "a".
    for (std::size_t i = 0; i <= size && arguments.size() <= MAX_ARGUMENTS; ++i) {
        if (i == size || data[i] == '\0' || data[i] == '\n') {
            if (i < size || !piece.empty())
                arguments.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    // argv points into the strings in arguments, which must not change from here on; it ends with
    // a null, as main's does.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    CapturedErrors errors;
    // The count leaves out the trailing null.
    const CommandLine line = parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
    checkParsed(line, argv, errors.text());
    return 0;
}
