/*
 * Writes labelled rows for the learner. startLearningFile truncates a file down to a fresh header.
 * LabelWriter appends one row per component of each building added, made of attributeCount drawn
 * values and then the class label. A writer is constructed, fed buildings with add, then finish
 * closes it and prints why nothing or not everything was saved. labelBuilding and labelGallery
 * follow that order for the single shown building or every building of a shown gallery. Refusals
 * are decided in the constructor but only printed by finish.
 */
#include "session/learning_export.h"

#include "engine/engine_state.h"
#include "rules/learning_file.h"
#include "session/gallery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

void startLearningFile(const std::string& path)
{
    std::ofstream out(path, std::ios::trunc);
    // Open, header write and flush are each checked, so a failure that only shows at the flush
    // still prints Cannot create.
    if (!out || !(out << learningHeader(attributeCount, numberedSitePlaces)) || !out.flush()) {
        std::cout << "Cannot create " << path << "\n";
        return;
    }
    std::cout << "Started " << path << " with " << attributeCount
              << (attributeCount == 1 ? " attribute" : " attributes") << "\n";
}

static bool writeWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text or be interrupted: the loop resumes from done,
        // retries EINTR, and fails on any other error or a zero-byte write.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The header is checked before anything is written: rows of another length
// than it declares would make the whole file unreadable to the learner.
LabelWriter::LabelWriter(const std::string& path) : path(path), fd(-1), written(false)
{
    const LearningHeader header = readLearningHeader(path);
    const std::string startAgain = ": press n to start a new " + path;
    if (header.kind == HeaderKind::Other) {
        refusal = "Not labelled: " + path + " does not begin with the header of a learning file" + startAgain;
        return;
    }
    // Only a learning header with another attribute count is refused here; a matching header, or a
    // kind other than Other, goes on to open.
    if (header.kind == HeaderKind::Learning && header.attributes != attributeCount) {
        refusal = "Not labelled: " + path + " has " + std::to_string(header.attributes) +
                  " attributes and these rows would have " + std::to_string(attributeCount) +
                  ", one per random choice of the grammars loaded since start-up" + startAgain;
        return;
    }
    // O_APPEND puts every write at the current end of the file, and O_CREAT makes the file when it
    // is absent.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    written = fd >= 0;
    struct stat info;
    // An empty file, new or existing, gets the header first so the rows after it can be read;
    // written stays false when open failed.
    if (written && ::fstat(fd, &info) == 0 && info.st_size == 0)
        written = writeWhole(fd, learningHeader(attributeCount, numberedSitePlaces));
}

LabelWriter::~LabelWriter()
{
    if (fd >= 0)
        ::close(fd);
}

long LabelWriter::add(const Building& building, char classLabel)
{
    // A refused writer writes nothing and counts no rows.
    if (!refusal.empty())
        return 0;
    std::ostringstream rows;
    rows << "% building\n";
    for (const BuildingComponent& component : building.components) {
        // Each row is attributeCount values and then the label: with attributeCount 3 and
        // attribute 1 missing, a row reads 0.5,?,2,+.
        for (int i = 0; i < attributeCount; ++i) {
            if (component.attributes.missing(i)) {
                rows << "?,";
            } else if (!std::isfinite(component.attributes[i])) {
                // The learner cannot read inf or nan: one such draw would
                // spoil the whole file.
                rows << "?,";
                ++notFinite;
            } else {
                rows << component.attributes[i] << ',';
            }
        }
        rows << classLabel << '\n';
    }
    // Once a write fails, written stays false and later adds skip writing; the count returned is
    // the components, whether written or not.
    written = written && writeWhole(fd, rows.str());
    return static_cast<long>(building.components.size());
}

bool LabelWriter::finish()
{
    if (fd >= 0)
        ::close(fd);
    // fd becomes -1 so the destructor does not close it a second time.
    fd = -1;
    // A refusal is printed instead of any other message, since nothing was written.
    if (!refusal.empty()) {
        std::cout << refusal << "\n";
        return false;
    }
    if (!written)
        std::cout << "Cannot write " << path << ": the labels were not saved\n";
    if (notFinite > 0)
        std::cout << notFinite << " drawn values are not finite numbers: written to " << path
                  << " as missing (?)\n";
    return written;
}

void labelBuilding(char classLabel, const std::string& path)
{
    if (gallery.shown) {
        std::cout << "Not labelled: a gallery is shown; click the buildings you like, then Label Gallery (key b)\n";
        return;
    }
    // Only a scene of exactly one building is labelled; an empty scene or a city gets a line
    // saying what to do instead.
    if (buildings.size() != 1) {
        if (buildings.empty())
            std::cout << "Not labelled: no building is shown\n";
        else
            std::cout << "Not labelled: a city of " << buildings.size()
                      << " buildings is shown; label one building (space) or a gallery (key a)\n";
        return;
    }
    LabelWriter writer(path);
    const long rows = writer.add(buildings[0], classLabel);
    if (writer.finish())
        std::cout << rows << (rows == 1 ? " row" : " rows") << " labelled " << (classLabel == '+' ? "good" : "bad")
                  << " in " << path << "\n";
}

void labelGallery()
{
    if (!gallery.shown) {
        std::cout << "Not labelled: no gallery is shown; Generate Gallery (key a) first\n";
        return;
    }
    LabelWriter writer(LEARNING_FILE);
    long rows = 0, good = 0;
    for (size_t k = 0; k < buildings.size(); ++k) {
        // liked[k] is read for every building, so this relies on liked matching buildings one to
        // one while the gallery is shown.
        rows += writer.add(buildings[k], gallery.liked[k] ? '+' : '-');
        good += gallery.liked[k] ? 1 : 0;
    }
    // On refusal or failure nothing is tallied, because finish has already printed why.
    if (!writer.finish())
        return;
    const long count = static_cast<long>(buildings.size());
    std::cout << "Labelled " << count << (count == 1 ? " building: " : " buildings: ") << good << " good, "
              << count - good << " bad (" << rows << (rows == 1 ? " row) in " : " rows) in ") << LEARNING_FILE
              << "\n";
}
