/*
 * Holds the single gallery and the geometry behind clicking on it. worldBox turns a building's
 * components into one box in world space, pickBuilding returns the index of the nearest box a ray
 * meets, and toggleLiked flips the liked flag of a building index and prints which way it went.
 */
#include "session/gallery.h"

#include "scene/component_frame.h"
#include "engine/engine_state.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

Gallery gallery;

bool toggleLiked(long index)
{
    if (!gallery.shown || index < 0 || index >= static_cast<long>(gallery.liked.size()))
        return false;
    char& liked = gallery.liked[index];
    liked = !liked;
    // Indexes buildings with the bound checked only on liked, so it relies on liked holding one
    // entry per building in buildings' order.
    const Building& building = buildings[index];
    std::cout << (liked ? "Liked" : "Unliked") << " building " << building.lot[0] << " " << building.lot[1]
              << " of the gallery\n";
    return true;
}

// Each corner of each box where the export and the renderer put it: whole
// quarter turns exact, so that boxes of axis-aligned faces stay exactly
// where they are.
WorldBox worldBox(const Building& building)
{
    WorldBox box = {0, 0, 0, 0, 0, 0};
    // The first finite corner seeds both min and max; a building with no finite component keeps
    // the all-zero box.
    bool first = true;
    for (const BuildingComponent& c : building.components) {
        if (!isFinite(c))
            continue;
        const ComponentFrame frame(c);
        for (int corner = 0; corner < 8; ++corner) {
            float local[3], world[3];
            for (int k = 0; k < 3; ++k)
                local[k] = (corner >> k) & 1 ? c.size[k] : 0.0f;
            frame.toWorld(local, world);
            for (int k = 0; k < 3; ++k) {
                box[k] = first ? world[k] : std::min(box[k], world[k]);
                box[k + 3] = first ? world[k] : std::max(box[k + 3], world[k]);
            }
            first = false;
        }
    }
    return box;
}

// The slab method: the ray meets a box where its spans between the planes of
// each axis overlap.
long pickBuilding(const std::vector<WorldBox>& boxes, const double origin[3], const double direction[3])
{
    long nearest = -1;
    double nearestT = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < boxes.size(); ++k) {
        // enter starts at 0 so a box wholly behind the origin is missed, and a box around the
        // origin is hit at distance 0.
        double enter = 0, leave = std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
            const double low = boxes[k][axis], high = boxes[k][axis + 3];
            // A ray parallel to this axis's planes meets the box only if the origin lies between
            // them; otherwise enter is pushed past leave, which marks a miss and ends the loop.
            if (direction[axis] == 0) {
                if (origin[axis] < low || origin[axis] > high)
                    enter = leave + 1;
                continue;
            }
            // For example, origin x 0, direction 2, low 4 and high 10 give t0 2 and t1 5.
            double t0 = (low - origin[axis]) / direction[axis];
            double t1 = (high - origin[axis]) / direction[axis];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // The smallest entry distance wins; on a tie the earlier index stays, since the comparison
        // is strict.
        if (enter <= leave && enter < nearestT) {
            nearestT = enter;
            nearest = static_cast<long>(k);
        }
    }
    return nearest;
}
