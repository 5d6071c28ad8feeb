/*
 * Runs the JRip learner as a child java process on the learning file without blocking the program.
 * readLearningData first checks that both classes have rows; LearnerRun::start forks and execs
 * java with stdout and stderr on one non-blocking pipe. The caller then calls poll repeatedly
 * until it returns true, or wait, each draining output and reaping the child; result extracts the
 * listing from "JRIP rules:" on, or one line saying why it failed. beginLearning and endLearning
 * wrap start and result with messages, installing the rules through loadLearnedListing.
 */
#include "rules/rule_learner.h"

#include "base/quoted_text.h"

#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char JRIP_CLASS[] = "weka.classifiers.rules.JRip";
const char MARKER[] = "JRIP rules:";

// The java program on PATH, or empty.
std::string findJava()
{
    // An unset PATH falls back to "/usr/bin:/bin". Looping while from <= size gives a trailing
    // colon a last empty entry: "a:" tries "a/java", then "./java".
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        size_t colon = folders.find(':', from);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = folders.substr(from, colon - from);
        const std::string candidate = (folder.empty() ? "." : folder) + "/java";
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return std::string();
}

std::string lastLine(const std::string& text)
{
    // Trailing blanks and line breaks are ignored: "x\nfoo bar\n\n" gives "foo bar";
    // whitespace-only text gives empty.
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return std::string();
    size_t begin = text.find_last_of('\n', end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(begin, end + 1 - begin);
}

// A line of a Java stack trace below its exception: "\tat ..." or "\t... 3 more".
bool isStackFrame(const std::string& line)
{
    const size_t text = line.find_first_not_of(" \t");
    return text != std::string::npos && text > 0 &&
           (line.compare(text, 3, "at ") == 0 || line.compare(text, 4, "... ") == 0);
}

// The exception a line of Java's output names, or empty: "Error: ..." of the
// launcher, or "java.io.IOException: number expected, ..." (a dotted name
// ending in Exception or Error, alone or before ": "), also when an uncaught
// one is announced by "Exception in thread "main" ".
std::string exceptionIn(std::string line)
{
    if (line.compare(0, 7, "Error: ") == 0)
        return line;
    const char uncaught[] = "Exception in thread \"";
    if (line.compare(0, sizeof uncaught - 1, uncaught) == 0) {
        const size_t close = line.find("\" ", sizeof uncaught - 1);
        // Trace: "Exception in thread "main" java.lang.NullPointerException: x" keeps
        // "java.lang.NullPointerException: x"; without the closing quote and blank the line
        // becomes empty and names nothing.
        line = close == std::string::npos ? std::string() : line.substr(close + 2);
    }
    const std::string name = line.substr(0, line.find(": "));
    if (name.empty() || name.find_first_of(" \t") != std::string::npos || name.find('.') == std::string::npos)
        return std::string();
    for (const std::string tail : {"Exception", "Error"})
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return line;
    return std::string();
}

// Why Java failed, from what it printed: the first exception it threw, or
// the deepest cause given for it ("Caused by: ..."), without its stack
// frames; empty when it printed none. A file the learner cannot
// read gives "java.io.IOException: number expected, read Token[+], line 871",
// whose trace ends in the frame of JRip.main, which says nothing.
std::string javaException(const std::string& output)
{
    std::istringstream in(output);
    std::string line, found;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first line naming an exception is kept. After it, each "Caused by: " replaces it, so
        // the deepest cause wins; stack frames are passed over and any other line ends the search.
        if (found.empty()) {
            found = exceptionIn(line);
            continue;
        }
        // The launcher's "Error: Could not find or load main class" says
        // more than the ClassNotFoundException it gives as the cause.
        if (line.compare(0, 11, "Caused by: ") == 0 && found.compare(0, 7, "Error: ") != 0)
            found = line.substr(11);
        else if (!isStackFrame(line))
            break;
    }
    return found;
}

}  // namespace

std::string wekaJar(const std::string& given)
{
    if (!given.empty())
        return given;
    const char* variable = std::getenv(WEKA_JAR_VARIABLE);
    if (variable && *variable)
        return variable;
    return DEFAULT_WEKA_JAR;
}

// Rows are the lines of the data section that are neither blank nor
// comments; the class is the text after the last comma.
bool readLearningData(const std::string& path, LearningData& data, std::string& problem)
{
    data = LearningData();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        problem = "Cannot learn rules: " + path + " does not exist: label some buildings first";
        return false;
    }
    std::ifstream in(path);
    if (!S_ISREG(info.st_mode) || !in) {
        problem = "Cannot learn rules: cannot read " + path;
        return false;
    }
    std::string line;
    bool inData = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inData) {
            inData = line == "@data";
            continue;
        }
        // Building comments share the '%' prefix with others, so they are counted before the
        // general comment skip below.
        if (line.compare(0, 10, "% building") == 0) {
            ++data.buildings;
            continue;
        }
        if (line.empty() || line[0] == '%')
            continue;
        const size_t comma = line.find_last_of(',');
        // Trace: "12.5,3,+" gives "+"; a line without a comma is its own label, and labels other
        // than "+" and "-" count toward neither class.
        const std::string label = line.substr(comma == std::string::npos ? 0 : comma + 1);
        if (label == "+")
            ++data.good;
        else if (label == "-")
            ++data.bad;
    }
    if (data.rows() == 0) {
        problem = "Cannot learn rules: " + path + " has no labelled rows: label some buildings first";
        return false;
    }
    if (data.good == 0 || data.bad == 0) {
        problem = "Cannot learn rules: every row of " + path + " is labelled " + (data.good ? "good" : "bad") +
                  ": label some " + (data.good ? "bad" : "good") + " buildings too";
        return false;
    }
    return true;
}

LearnerRun::~LearnerRun()
{
    stop();
}

bool LearnerRun::start(const std::string& jar, const std::string& arffPath, std::string& problem)
{
    if (running()) {
        problem = "Rules are being learned already: wait for the learner to finish";
        return false;
    }
    const std::string java = findJava();
    if (java.empty()) {
        problem = "Cannot learn rules: java is not installed (apt-get install default-jre-headless)";
        return false;
    }
    struct stat info;
    if (::stat(jar.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "Cannot learn rules: the rule learner " + jar +
                  " is not there (apt-get install weka, or name its jar with --weka or " +
                  WEKA_JAR_VARIABLE + ")";
        return false;
    }
    int fds[2];
    // O_CLOEXEC keeps both ends out of java and of programs started later; the dup2 copies onto 1
    // and 2 below do not carry the flag, so java writes into the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem = "Cannot learn rules: cannot start the learner";
        return false;
    }
    // Taken before fork: if the program died before prctl took effect, the death signal would
    // never come, and the changed parent pid tells the child to quit.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        problem = "Cannot learn rules: cannot start the learner";
        return false;
    }
    if (pid == 0) {
        // The child: ends with the program even when the program is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            ::dup2(devNull, 0);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        const char* argv[] = {java.c_str(), "-cp", jar.c_str(), JRIP_CLASS, "-no-cv", "-t", arffPath.c_str(), nullptr};
        ::execv(java.c_str(), const_cast<char* const*>(argv));
        // Reached only when execv failed; the message goes into the pipe, where result can report
        // it, and _exit skips the atexit handlers and stdio buffers copied from the parent.
        const char message[] = "cannot run java\n";
        (void)!::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The parent closed its write end, so the read end sees end of file once java and everything
    // it started close theirs; non-blocking reads keep poll from stalling.
    child = pid;
    pipeFd = fds[0];
    output.clear();
    status = 0;
    ended = false;
    return true;
}

void LearnerRun::drain(bool block)
{
    char buffer[4096];
    while (pipeFd >= 0) {
        // Blocking mode waits in poll for data or end of file; non-blocking mode returns as soon
        // as nothing is waiting.
        if (block) {
            pollfd p{pipeFd, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                break;
        }
        const ssize_t n = ::read(pipeFd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && !block)
            return;
        if (n < 0 && errno == EAGAIN)
            continue;
        ::close(pipeFd);  // end of file: the child and all it started are done writing
        pipeFd = -1;
    }
}

void LearnerRun::reap(int waitStatus)
{
    // Output not yet read is lost with the pipe, which is why poll drains again before reaping.
    status = waitStatus;
    child = -1;
    ended = true;
    if (pipeFd >= 0) {
        ::close(pipeFd);
        pipeFd = -1;
    }
}

bool LearnerRun::poll()
{
    if (!running())
        return true;
    drain(false);
    int waitStatus = 0;
    const pid_t done = ::waitpid(child, &waitStatus, WNOHANG);
    if (done == 0)
        return false;
    drain(false);  // what it wrote just before ending
    // A waitpid error (-1) reaps with status 0.
    reap(done == child ? waitStatus : 0);
    return true;
}

void LearnerRun::wait()
{
    if (!running())
        return;
    // Draining to end of file first keeps a child with much output from blocking on a full pipe
    // while this waits for it.
    drain(true);
    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    reap(waitStatus);
}

void LearnerRun::stop()
{
    if (!running())
        return;
    ::kill(child, SIGKILL);
    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    reap(waitStatus);
    // A stopped run is not ended, so result never treats its partial output as a finished listing.
    ended = false;
}

bool LearnerRun::result(std::string& listing, std::string& problem) const
{
    // The marker counts only at the start of a line and followed by a line break; the loop skips
    // occurrences inside a line.
    size_t marker = output.find(std::string(MARKER) + "\n");
    while (marker != std::string::npos && marker > 0 && output[marker - 1] != '\n')
        marker = output.find(std::string(MARKER) + "\n", marker + 1);
    // Only a run ended by poll or wait yields the listing, from the marker to the end of the
    // output; the exit status is not consulted.
    if (ended && marker != std::string::npos) {
        listing = output.substr(marker);
        return true;
    }
    // After "Weka exception: ..." the learner prints its whole usage; a
    // Java exception is followed by its stack trace.
    std::string last = javaException(output);
    // Reasons by precedence: a "Weka exception: " line, then the Java exception, then the last
    // printed line, then the signal that ended the run.
    const size_t exception = output.find("Weka exception: ");
    if (exception != std::string::npos)
        last = output.substr(exception, output.find('\n', exception) - exception);
    if (last.empty())
        last = lastLine(output);
    if (last.empty())
        last = WIFSIGNALED(status) ? "it was ended by signal " + std::to_string(WTERMSIG(status))
                                   : "it printed nothing";
    problem = "The rule learner failed: " + quotedText(last);
    return false;
}

bool beginLearning(LearnerRun& run, const std::string& jar, const std::string& arffPath)
{
    LearningData data;
    std::string problem;
    if (run.running()) {
        std::cout << "Rules are being learned already: wait for the learner to finish" << "\n";
        return false;
    }
    if (!readLearningData(arffPath, data, problem) || !run.start(jar, arffPath, problem)) {
        std::cout << problem << "\n";
        return false;
    }
    // Trace: 1 row from 1 building prints "Learning rules from 1 row (1 building)..."; 12 rows
    // from 3 buildings uses plurals.
    std::cout << "Learning rules from " << data.rows() << (data.rows() == 1 ? " row (" : " rows (") << data.buildings
              << (data.buildings == 1 ? " building)..." : " buildings)...") << "\n";
    return true;
}

bool endLearning(const LearnerRun& run, bool& rulesEnabled)
{
    std::string listing, problem;
    if (!run.result(listing, problem) || !loadLearnedListing(listing, "the rule learner's listing", problem)) {
        std::cout << problem << "\n";
        return false;
    }
    printRules("Learned", decisionRules, numberedSitePlaces, UNNUMBERED_SITE);
    // Rules already on get the summary here; otherwise toggleDecisionRules turns them on and
    // prints it, so it appears once either way.
    if (rulesEnabled)
        std::cout << decisionRulesSummary(decisionRules) << "\n";
    else
        toggleDecisionRules(rulesEnabled);
    return true;
}
