#include "engine/learning_export.h"

#include "engine/engine_state.h"

#include <fstream>
#include <iostream>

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

void labelBuilding(char classLabel, const std::string& path)
{
    if (buildings.size() != 1)
        return;
    std::ofstream out(path, std::ios::app);
    if (!out) {
        std::cout << "Cannot write " << path << ": the labels were not saved\n";
        return;
    }
    for (const BuildingComponent& component : buildings[0].components) {
        for (int i = 0; i < attributeCount; ++i) {
            if (component.attributes.missing(i))
                out << "?,";
            else
                out << component.attributes[i] << ',';
        }
        out << classLabel << '\n';
    }
}
