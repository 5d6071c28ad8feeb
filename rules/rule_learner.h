// The rule learner (JRip from Weka) run as a child process on the learning
// file, for Tools > Learn Rules in the window and for `marrowick learn`.
//
// The learner is started only when the file can teach something: it exists,
// holds labelled rows and both classes. Its standard output and error are
// kept; it exits 0 even when it cannot read its input, so a run succeeded
// only when what it printed holds the rule listing.
#pragma once

#include <sys/types.h>

#include <string>

constexpr const char* DEFAULT_WEKA_JAR = "/usr/share/java/weka.jar";
constexpr const char* WEKA_JAR_VARIABLE = "MARROWICK_WEKA";

// The jar to run: `given` when not empty, else $MARROWICK_WEKA when set and
// not empty, else Debian's.
std::string wekaJar(const std::string& given = std::string());

// What the learning file holds: its rows by class, and the buildings they
// came from (each labelled building's rows follow a "% building" comment).
struct LearningData {
    long good = 0;
    long bad = 0;
    long buildings = 0;

    long rows() const { return good + bad; }
};

// Reads path; false with the one line that says why the learner cannot run
// on it ("Cannot learn rules: ...").
bool readLearningData(const std::string& path, LearningData& data, std::string& problem);

// One run of the learner. The child is ended and reaped when the run is
// destroyed or stopped, so none outlives the program, and none is left a zombie.
class LearnerRun {
public:
    LearnerRun() = default;
    ~LearnerRun();
    LearnerRun(const LearnerRun&) = delete;
    LearnerRun& operator=(const LearnerRun&) = delete;

    // Starts JRip on arffPath with the jar; false with the one line that says
    // why it cannot start (java or the jar missing).
    bool start(const std::string& jar, const std::string& arffPath, std::string& problem);

    bool running() const { return child > 0; }

    // Takes what the child has written so far without waiting; true once it
    // has ended (and was reaped), or when nothing runs.
    bool poll();

    // Waits until the child ends.
    void wait();

    // Ends the child at once, if one runs.
    void stop();

    // Once ended: the learner's listing (from "JRIP rules:" on) into listing
    // and true; or false with the one line saying why it failed (its last line).
    bool result(std::string& listing, std::string& problem) const;

private:
    pid_t child = -1;
    int pipeFd = -1;          // the child's standard output and error
    std::string output;       // all it printed
    int status = 0;           // its wait status, once ended
    bool ended = false;

    void drain(bool block);
    void reap(int waitStatus);
};

// Tools > Learn Rules, in two halves so that the window goes on while the
// learner runs. beginLearning checks the file and starts the run, printing
// "Learning rules from R rows (B buildings)..." or the one line that says why
// not (nothing else changes). endLearning, once the run has ended, loads the
// listing as Load Rules does (temp.txt), prints the rules in plain words and
// turns decision rules on (rulesEnabled: the engine's decisionRulesEnabled)
// with the toggle's line; or prints why it failed and keeps the rules as they
// were. It returns whether the rules are now on.
bool beginLearning(LearnerRun& run, const std::string& jar, const std::string& arffPath);
bool endLearning(const LearnerRun& run, bool& rulesEnabled);
