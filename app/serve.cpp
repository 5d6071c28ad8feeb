#include "app/serve.h"

#include "base/quoted_text.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FAILED = 1;

// Only this machine's browsers reach the server.
const char HOST[] = "127.0.0.1";

// The viewer's own files are asked for under this prefix, so that they never
// hide a file of the served folder; the page itself is "/".
const std::string VIEWER_PREFIX = "/_viewer/";
const char VIEWER_PAGE[] = "index.html";
const char VIEWER_SCRIPT[] = "viewer.js";  // the bundle the build makes (viewer/ in the source)
const char VIEWER_CONFIG[] = "config.json";  // made here: what the page opens

// Seconds an idle browser connection is kept open, which is also the longest
// a stop waits for one to close.
constexpr time_t KEEP_ALIVE_SECONDS = 1;

// Bytes read from a file for one piece of a response.
constexpr std::size_t PIECE_BYTES = 64 * 1024;

// How often the signal watcher looks whether the server has ended.
constexpr auto WATCH_STEP = std::chrono::milliseconds(100);

// What is served: a folder, and the file in it that the page opens.
struct Site {
    std::string root;      // the folder's real path: absolute, no links, no ".."
    std::string model;     // the file's name in root
    bool tileset = false;  // model is a tileset's JSON, not a .glb
};

std::optional<std::string> realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

bool isFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string lowerExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The names in `folder` that end in .glb, sorted.
std::vector<std::string> glbFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (lowerExtension(name) == ".glb" && isFile(folder + "/" + name))
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What `path` asks to show: a folder with tileset.json, a folder with one
// .glb, or such a file itself. Nullopt after one line saying why not.
std::optional<Site> siteOf(const std::string& path)
{
    const std::string quoted = quotedText(path);
    const std::optional<std::string> real = realPath(path);
    if (!real) {
        std::fprintf(stderr, "marrowick: cannot serve %s: %s\n", quoted.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    Site site;
    if (isFile(*real)) {
        const std::string extension = lowerExtension(*real);
        if (extension != ".json" && extension != ".glb") {
            std::fprintf(stderr, "marrowick: serve shows a tileset (.json) or a .glb, not %s\n", quoted.c_str());
            return std::nullopt;
        }
        const std::size_t slash = real->rfind('/');
        site.root = slash == 0 ? "/" : real->substr(0, slash);
        site.model = real->substr(slash + 1);
        site.tileset = extension == ".json";
        return site;
    }
    site.root = *real;
    if (isFile(*real + "/tileset.json")) {
        site.model = "tileset.json";
        site.tileset = true;
        return site;
    }
    const std::vector<std::string> glbs = glbFilesIn(*real);
    if (glbs.size() == 1) {
        site.model = glbs[0];
        return site;
    }
    if (glbs.empty())
        std::fprintf(stderr, "marrowick: %s holds no tileset.json and no .glb to show\n", quoted.c_str());
    else
        std::fprintf(stderr, "marrowick: %s holds no tileset.json and %zu .glb files: name the one to show "
                             "(marrowick serve %s/%s)\n", quoted.c_str(), glbs.size(), quoted.c_str(),
                     quotedText(glbs[0]).c_str());
    return std::nullopt;
}

// The folder of the viewer page, beside the program (the build writes it
// there). Nullopt after one line when its files are not there.
std::optional<std::string> viewerFolder()
{
    const std::optional<std::string> program = realPath("/proc/self/exe");
    const std::string folder = program ? program->substr(0, program->rfind('/')) + "/viewer" : "viewer";
    for (const char* name : {VIEWER_PAGE, VIEWER_SCRIPT})
        if (!isFile(folder + "/" + name)) {
            std::fprintf(stderr, "marrowick: the viewer page is not built (%s/%s is missing): build it with "
                                 "scripts/build --target viewer\n", quotedText(folder).c_str(), name);
            return std::nullopt;
        }
    return folder;
}

// The real path of the regular file under `root` that a request's path
// (already %-decoded) names. Nullopt when it names none or leads out of root:
// a ".." step, a link whose target lies outside, a NUL or a backslash.
std::optional<std::string> fileUnder(const std::string& root, const std::string& requestPath)
{
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\0') != std::string::npos ||
        requestPath.find('\\') != std::string::npos)
        return std::nullopt;
    std::size_t start = 1;
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string::npos)
            end = requestPath.size();
        if (requestPath.compare(start, end - start, "..") == 0)
            return std::nullopt;
        start = end + 1;
    }
    const std::optional<std::string> real = realPath(root + requestPath);
    const std::string inside = root == "/" ? root : root + "/";
    if (!real || real->compare(0, inside.size(), inside) != 0 || !isFile(*real))
        return std::nullopt;
    return real;
}

struct ContentType {
    const char* extension;  // lower case, with its dot
    const char* type;
};

// Types a browser and the viewer read; anything else goes out as bytes.
const ContentType CONTENT_TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".glb", "model/gltf-binary"},
    {".gltf", "model/gltf+json"},
    {".bin", "application/octet-stream"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".bmp", "image/bmp"},
};

const char* contentTypeOf(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    for (const ContentType& row : CONTENT_TYPES)
        if (extension == row.extension)
            return row.type;
    return "application/octet-stream";
}

// The file as the response, read a piece at a time as it is sent. Its length
// is known, so the response is never compressed (this library compresses only
// whole bodies and chunked ones, brotli at its slowest), and a changed file is
// read again on the next request. False when it cannot be opened.
bool sendFile(const std::string& path, httplib::Response& response)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0)
        return false;
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        return false;
    }
    auto file = std::shared_ptr<int>(new int(descriptor), [](int* d) {
        close(*d);
        delete d;
    });
    response.set_header("Cache-Control", "no-cache");
    response.set_content_provider(
        static_cast<std::size_t>(status.st_size), contentTypeOf(path),
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> piece(std::min(length, PIECE_BYTES));
            const ssize_t got = pread(*file, piece.data(), piece.size(), static_cast<off_t>(offset));
            // A file cut short while it is sent ends the response.
            return got > 0 && sink.write(piece.data(), static_cast<std::size_t>(got));
        });
    return true;
}

// Text made here, sent as a file is (never compressed).
void sendText(const std::string& text, const char* type, httplib::Response& response)
{
    response.set_header("Cache-Control", "no-cache");
    response.set_content_provider(text.size(), type,
                                  [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      return sink.write(text.data() + offset, length);
                                  });
}

void notFound(const httplib::Request& request, httplib::Response& response)
{
    std::printf("Not found: %s\n", quotedText(request.path).c_str());
    response.status = 404;
    sendText("Not found\n", "text/plain; charset=utf-8", response);
}

// A JSON string of `text`, whose bytes pass as they are but for quotes,
// backslashes and control characters.
std::string jsonString(const std::string& text)
{
    std::string json = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

// What the page opens: {"model": NAME, "tileset": true|false}.
std::string configText(const Site& site)
{
    return "{\"model\": " + jsonString(site.model) + ", \"tileset\": " + (site.tileset ? "true" : "false") + "}\n";
}

void route(httplib::Server& server, const Site& site, const std::string& viewer)
{
    const std::string config = configText(site);
    server.Get(R"(/.*)", [site, viewer, config](const httplib::Request& request, httplib::Response& response) {
        const std::string& path = request.path;
        if (path == "/") {
            if (!sendFile(viewer + "/" + VIEWER_PAGE, response))
                notFound(request, response);
            return;
        }
        if (path.compare(0, VIEWER_PREFIX.size(), VIEWER_PREFIX) == 0) {
            const std::string name = path.substr(VIEWER_PREFIX.size());
            if (name == VIEWER_CONFIG) {
                sendText(config, "application/json", response);
            } else if (name != VIEWER_SCRIPT || !sendFile(viewer + "/" + name, response)) {
                notFound(request, response);
            }
            return;
        }
        const std::optional<std::string> file = fileUnder(site.root, path);
        if (!file || !sendFile(*file, response))
            notFound(request, response);
    });
}

// Whether a request's Host header names this machine: a page of another
// site that has its name resolve to 127.0.0.1 (DNS rebinding) sends its own
// name, and gets nothing. A request without the header is no browser's.
bool forThisMachine(const httplib::Request& request, int port)
{
    if (!request.has_header("Host"))
        return true;
    std::string host = request.get_header_value("Host");
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string portSuffix = ":" + std::to_string(port);
    if (host.size() > portSuffix.size() &&
        host.compare(host.size() - portSuffix.size(), portSuffix.size(), portSuffix) == 0)
        host.resize(host.size() - portSuffix.size());
    else if (port != 80)
        return false;
    return host == HOST || host == "localhost";
}

// Why 127.0.0.1:port cannot be bound, found by trying it.
std::string bindFailure(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return std::strerror(errno);
    const int yes = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, HOST, &address.sin_addr);
    const bool bound = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    close(probe);
    if (bound)
        return "the port cannot be listened on";
    if (error == EADDRINUSE)
        return "the port is in use (give another with --port N, or 0 for any free port)";
    return std::strerror(error);
}

// Stops `server` on SIGINT or SIGTERM, which the other threads block. Runs
// until `ended` is set; repeats the stop until then, since a stop that comes
// before the server has started listening is not seen by it.
void watchSignals(const sigset_t& stopSignals, httplib::Server& server, const std::atomic<bool>& ended,
                  std::atomic<bool>& stopped)
{
    const timespec step{0, std::chrono::nanoseconds(WATCH_STEP).count()};
    while (!ended && !stopped)
        if (sigtimedwait(&stopSignals, nullptr, &step) > 0)
            stopped = true;
    while (!ended) {
        server.stop();
        std::this_thread::sleep_for(WATCH_STEP);
    }
}

}  // namespace

int runServe(const ServeCommandOptions& options)
{
    const std::optional<Site> site = siteOf(options.path);
    if (!site)
        return FAILED;
    const std::optional<std::string> viewer = viewerFolder();
    if (!viewer)
        return FAILED;

    // Blocked before the server's threads start, so that they inherit it and
    // only the watcher takes the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    // The library's own options add SO_REUSEPORT, with which a second server
    // on a busy port would bind too and take half of the requests.
    server.set_socket_options([](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    route(server, *site, *viewer);
    int port = options.port;
    const bool bound = port == 0 ? (port = server.bind_to_any_port(HOST)) > 0 : server.bind_to_port(HOST, port);
    if (!bound) {
        std::fprintf(stderr, "marrowick: cannot listen on %s:%d: %s\n", HOST, options.port,
                     bindFailure(options.port).c_str());
        return FAILED;
    }
    server.set_pre_routing_handler([port](const httplib::Request& request, httplib::Response& response) {
        if (forThisMachine(request, port))
            return httplib::Server::HandlerResponse::Unhandled;
        std::printf("Refused: a request for host %s\n", quotedText(request.get_header_value("Host")).c_str());
        response.status = 403;
        sendText("Forbidden: this server answers to 127.0.0.1 and localhost only\n", "text/plain; charset=utf-8",
                 response);
        return httplib::Server::HandlerResponse::Handled;
    });
    std::printf("Serving %s at http://%s:%d/\n", quotedText(options.path).c_str(), HOST, port);

    std::atomic<bool> ended{false}, stopped{false};
    std::thread watcher(watchSignals, std::cref(stopSignals), std::ref(server), std::cref(ended),
                        std::ref(stopped));
    const bool listened = server.listen_after_bind();
    ended = true;
    watcher.join();
    if (!stopped) {
        std::fprintf(stderr, "marrowick: the server on %s:%d stopped%s\n", HOST, port,
                     listened ? "" : " after an error");
        return FAILED;
    }
    std::printf("Stopped serving %s\n", quotedText(options.path).c_str());
    return 0;
}
