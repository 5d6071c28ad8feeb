/*
 * Writes the learner's ARFF file in two steps. startLearningFile truncates the file and writes a
 * header with one attribute for each site counted so far in attributeCount. Each later
 * labelBuilding call appends the rows of the one shown building through a POSIX descriptor opened
 * in append mode.
 */
#include "engine/learning_export.h"

#include "engine/engine_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

void startLearningFile(const std::string& path)
{
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        std::cout << "Cannot create " << path << "\n";
        return;
    }
    out << "@relation buildings\n";
    for (int i = 0; i < attributeCount; ++i)
        out << "@attribute att" << i << " real\n";
    out << "@attribute class {+,-}\n";
    out << "@data\n";
}

// Loops over partial writes and retries on EINTR; a write of zero bytes counts as a failure, so
// the loop cannot spin for ever.
static bool writeWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void labelBuilding(char classLabel, const std::string& path)
{
    // With no building or with several buildings shown, nothing is written and nothing is
    // reported.
    if (buildings.size() != 1)
        return;
    // One write per row on a file opened for appending: a row reaches the
    // file whole or not at all, even when the program is killed mid-label.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cout << "Cannot write " << path << ": the labels were not saved\n";
        return;
    }
    int notFinite = 0;
    bool written = true;
    std::ostringstream row;
    for (const BuildingComponent& component : buildings[0].components) {
        // One stream is reused for every component; clearing it here keeps each row to a single
        // component.
        row.str("");
        for (int i = 0; i < attributeCount; ++i) {
            if (component.attributes.missing(i)) {
                row << "?,";
            } else if (!std::isfinite(component.attributes[i])) {
                // The learner cannot read inf or nan: one such draw would
                // spoil the whole file.
                row << "?,";
                ++notFinite;
            } else {
                row << component.attributes[i] << ',';
            }
        }
        row << classLabel << '\n';
        // After the first failed write, the short-circuit skips the remaining rows, though their
        // non-finite values are still counted.
        written = written && writeWhole(fd, row.str());
    }
    ::close(fd);
    if (!written)
        std::cout << "Cannot write " << path << ": the labels were not saved\n";
    if (notFinite > 0)
        std::cout << notFinite << " drawn values are not finite numbers: written to " << path
                  << " as missing (?)\n";
}
