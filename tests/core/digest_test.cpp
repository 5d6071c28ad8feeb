// The digest that shards, cluster runs and the pinned derivations are
// compared by, and the one the window takes every frame: a change to any one
// field of any component gives another (the frame's: any field a picture
// shows).
#include "scene/digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

BuildingComponent plain()
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.texturedSymbol = "wall";
    c.texture = "brick.bmp";
    c.size[0] = 4, c.size[1] = 3;  // position, size z and rotation stay 0.0
    c.attributes = AttributeSlots(true);
    return c;
}

struct Change {
    std::string what;
    std::function<void(BuildingComponent&)> apply;
    bool shown = true;  // in a picture: not names and learning slots
};

std::vector<Change> everyFieldChanged()
{
    std::vector<Change> changes = {
        {"symbol", [](BuildingComponent& c) { c.symbol = "wall"; }, false},
        {"textured symbol", [](BuildingComponent& c) { c.texturedSymbol = "roof"; }, false},
        {"textured symbol empty", [](BuildingComponent& c) { c.texturedSymbol = ""; }, false},
        {"texture", [](BuildingComponent& c) { c.texture = "brick.bmq"; }},
        {"texture empty", [](BuildingComponent& c) { c.texture = ""; }},
        // The same letters, split otherwise between symbol and textured symbol.
        {"boundary of two names", [](BuildingComponent& c) { c.symbol = "terminalw", c.texturedSymbol = "all"; },
         false},
        {"span texture", [](BuildingComponent& c) { c.spanTexture = !c.spanTexture; }},
        {"no slots", [](BuildingComponent& c) { c.attributes = AttributeSlots(); }, false},
        {"a gable roof", [](BuildingComponent& c) { c.shape = SHAPE_GABLE_ROOF; }},
        {"a hip roof", [](BuildingComponent& c) { c.shape = SHAPE_HIP_ROOF; }},
    };
    const std::pair<const char*, float (BuildingComponent::*)[3]> vectors[] = {
        {"position", &BuildingComponent::position},
        {"size", &BuildingComponent::size},
        {"rotation", &BuildingComponent::rotation}};
    for (const auto& [name, field] : vectors)
        for (int k = 0; k < 3; ++k) {
            const std::string what = std::string(name) + "[" + std::to_string(k) + "]";
            changes.push_back({what + " negated", [field = field, k](BuildingComponent& c) {
                                   (c.*field)[k] = -(c.*field)[k];  // 0.0 becomes -0.0
                               }});
            changes.push_back({what + " plus 1", [field = field, k](BuildingComponent& c) { (c.*field)[k] += 1; }});
        }
    for (int k = 0; k < ATTRIBUTE_SLOTS; ++k)
        changes.push_back({"slot " + std::to_string(k), [k](BuildingComponent& c) { c.attributes[k] = 2.5f; }, false});
    return changes;
}

}  // namespace

// Each change made to the second of two components; no two of the lists may
// share a digest (a digest that mixed up two slots, or two axes, would give
// two of them the same).
TEST(ComponentDigest, EveryFieldOfEveryComponentCounts)
{
    std::map<uint64_t, std::string> seen;
    const std::vector<BuildingComponent> unchanged{plain(), plain()};
    seen[componentDigest(unchanged)] = "unchanged";
    for (const Change& change : everyFieldChanged()) {
        std::vector<BuildingComponent> list{plain(), plain()};
        change.apply(list[1]);
        const auto [entry, added] = seen.emplace(componentDigest(list), change.what);
        EXPECT_TRUE(added) << change.what << " gives the digest of " << entry->second;
    }
    EXPECT_EQ(seen.size(), everyFieldChanged().size() + 1);
}

// The same changes in a building among others: the frame's digest tells
// every change a picture shows from the others (a roof for a box of the same
// size included), and from the buildings unchanged.
TEST(BuildingsDigest, EveryFieldAPictureShowsCounts)
{
    auto scene = [](const std::vector<BuildingComponent>& second) {
        return std::vector<Building>{Building({plain()}), Building(second)};
    };
    std::map<uint64_t, std::string> seen;
    seen[buildingsDigest(scene({plain(), plain()}))] = "unchanged";
    std::size_t shown = 0;
    for (const Change& change : everyFieldChanged()) {
        std::vector<BuildingComponent> list{plain(), plain()};
        change.apply(list[1]);
        const uint64_t digest = buildingsDigest(scene(list));
        if (!change.shown)
            continue;
        ++shown;
        const auto [entry, added] = seen.emplace(digest, change.what);
        EXPECT_TRUE(added) << change.what << " gives the digest of " << entry->second;
    }
    EXPECT_EQ(seen.size(), shown + 1);
    EXPECT_NE(buildingsDigest(scene({plain()})), buildingsDigest(scene({plain(), plain()})));
    EXPECT_NE(buildingsDigest({}), buildingsDigest({Building({})}));
}

TEST(ComponentDigest, OrderAndChainingCount)
{
    BuildingComponent a = plain(), b = plain();
    b.symbol = "window";
    EXPECT_EQ(componentDigest({a, b}), componentDigest({a, b}));
    EXPECT_NE(componentDigest({a, b}), componentDigest({b, a}));
    EXPECT_NE(componentDigest({a}), componentDigest({a, a}));
    // Two lots chained give the digest of their lists one after the other.
    EXPECT_EQ(componentDigest({b}, componentDigest({a})), componentDigest({a, b}));
    EXPECT_NE(componentDigest({a}, componentDigest({b})), componentDigest({a, b}));
    EXPECT_EQ(digestText(0x0123456789abcdefull), "0123456789abcdef");
}
