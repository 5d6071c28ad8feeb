#include "export/tileset.h"

#include "base/quoted_text.h"
#include "base/task_pool.h"
#include "export/json_layout.h"
#include "export/staged_files.h"
#include "scene/component_frame.h"
#include "scene/component_mesh.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

using Json = nlohmann::json;

constexpr double BOX_MARGIN = 0.001;  // metres around a box: corners rounded to float stay inside
constexpr std::size_t TEXT_CHUNK = 1 << 20;  // bytes of tileset.json held before they are written

// WGS84, for the root's place on the globe.
constexpr double EARTH_RADIUS = 6378137.0;
constexpr double EARTH_FLATTENING = 1 / 298.257223563;

// --- Boxes ----------------------------------------------------------------

// An axis-aligned box in the glTF's frame (y up); empty until a point is added.
struct Box {
    double min[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double max[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    bool empty() const { return min[0] > max[0]; }
    void add(const float p[3])
    {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], double(p[k]));
            max[k] = std::max(max[k], double(p[k]));
        }
    }
    void add(const Box& other)
    {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], other.min[k]);
            max[k] = std::max(max[k], other.max[k]);
        }
    }
    double diagonal() const
    {
        return empty() ? 0 : std::hypot(max[0] - min[0], max[1] - min[1], max[2] - min[2]);
    }
};

// The box of the corners of every finite component, turned into place: a
// roof lies within its component's box, a placed mesh within the corners of
// its bounds fitted to the box (which stand out of a box without depth).
Box worldBox(const std::vector<BuildingComponent>& components)
{
    Box box;
    for (const BuildingComponent& c : components) {
        if (!isFinite(c))
            continue;
        const ComponentFrame frame(c);
        const ComponentMesh* mesh = meshOf(c);
        const MeshFit fit = mesh ? meshFit(c, *mesh) : MeshFit();
        for (int corner = 0; corner < 8; ++corner) {
            float local[3];
            for (int k = 0; k < 3; ++k)
                local[k] = corner & (1 << k) ? c.size[k] : 0;
            if (mesh) {
                const float own[3] = {mesh->bounds[corner & 1 ? 3 : 0], mesh->bounds[corner & 2 ? 4 : 1],
                                      mesh->bounds[corner & 4 ? 5 : 2]};
                fitPoint(fit, own, local);
            }
            float world[3];
            frame.toWorld(local, world);
            box.add(world);
        }
    }
    return box;
}

Json boxJson(const Box& box)
{
    return Json::array({box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]});
}

bool readBox(const Json& value, Box& box)
{
    if (!value.is_array() || value.size() != 6)
        return false;
    for (int k = 0; k < 6; ++k)
        if (!value[k].is_number())
            return false;
    for (int k = 0; k < 3; ++k) {
        box.min[k] = value[k].get<double>();
        box.max[k] = value[k + 3].get<double>();
    }
    return true;
}

// --- Masses -----------------------------------------------------------------

std::string textureOf(const BuildingComponent& c)
{
    return c.texture.empty() ? DEFAULT_TEXTURE : c.texture.str();
}

// The texture that covers most of the building's faces without depth (its
// walls), which the masses take when they have none of their own.
BuildingComponent wallTexture(const Building& building)
{
    std::vector<std::pair<std::string, double>> areas;  // in order of first use
    for (const BuildingComponent& c : building.components) {
        if (!isFinite(c))
            continue;
        const int flat = c.size[0] == 0 ? 0 : c.size[1] == 0 ? 1 : c.size[2] == 0 ? 2 : -1;
        if (flat < 0)
            continue;
        const double area = double(c.size[(flat + 1) % 3]) * c.size[(flat + 2) % 3];
        const std::string name = textureOf(c);
        auto found = std::find_if(areas.begin(), areas.end(), [&](const auto& entry) { return entry.first == name; });
        if (found == areas.end())
            areas.emplace_back(name, area);
        else
            found->second += area;
    }
    auto most = std::max_element(areas.begin(), areas.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    BuildingComponent textured;
    textured.texture = Symbol(most == areas.end() ? DEFAULT_TEXTURE : most->first);
    textured.spanTexture = true;
    return textured;
}

// Whether a finished box is large enough to be seen with the masses: it has
// depth and its two larger sides are long.
bool coarseEnough(const BuildingComponent& c)
{
    float sides[3] = {c.size[0], c.size[1], c.size[2]};
    std::sort(sides, sides + 3);
    return c.mesh == 0 && sides[0] > 0 && sides[1] >= MIN_COARSE_SIDE && isFinite(c);
}

// The building as its few masses: the boxes Comp took apart, textured as its
// walls where they have no texture, and its large finished boxes; without
// either, the box that holds it.
std::vector<BuildingComponent> masses(const Building& building, const Box& box)
{
    const BuildingComponent walls = wallTexture(building);
    std::vector<BuildingComponent> coarse;
    for (const BuildingComponent& mass : building.masses) {
        if (!isFinite(mass))
            continue;
        coarse.push_back(mass);
        if (mass.texture.empty()) {
            coarse.back().texture = walls.texture;
            coarse.back().spanTexture = walls.spanTexture;
        }
    }
    for (const BuildingComponent& c : building.components)
        if (coarseEnough(c))
            coarse.push_back(c);
    if (coarse.empty() && !box.empty()) {
        BuildingComponent whole = walls;
        for (int k = 0; k < 3; ++k) {
            whole.position[k] = float(box.min[k]);
            whole.size[k] = float(box.max[k] - box.min[k]);
        }
        coarse.push_back(whole);
    }
    return coarse;
}

// A mass in a leaf's file: position, size, rotation, shape, whether its
// texture spans the building, and the texture.
Json massJson(const BuildingComponent& c)
{
    Json mass = Json::array();
    for (const float* values : {c.position, c.size, c.rotation})
        for (int k = 0; k < 3; ++k)
            mass.push_back(values[k]);
    mass.push_back(int(c.shape));
    mass.push_back(c.spanTexture);
    mass.push_back(textureOf(c));
    return mass;
}

bool readMass(const Json& mass, BuildingComponent& c)
{
    if (!mass.is_array() || mass.size() != 12 || !mass[9].is_number_integer() || !mass[10].is_boolean() ||
        !mass[11].is_string())
        return false;
    for (int k = 0; k < 9; ++k)
        if (!mass[k].is_number())
            return false;
    for (int k = 0; k < 3; ++k) {
        c.position[k] = mass[k].get<float>();
        c.size[k] = mass[k + 3].get<float>();
        c.rotation[k] = mass[k + 6].get<float>();
    }
    const int shape = mass[9].get<int>();
    if (shape < SHAPE_BOX || shape > SHAPE_PYRAMID_ROOF)
        return false;
    c.shape = ComponentShape(shape);
    c.spanTexture = mass[10].get<bool>();
    c.texture = Symbol(mass[11].get<std::string>());
    c.symbol = Symbol("mass");
    return true;
}

// A lot of a leaf's file: its indices and masses. False when it is not as
// the leaves are written.
bool readLot(const Json& lot, Building& building)
{
    if (!lot.is_object() || !lot.contains("lot") || !lot.contains("masses") || !lot["masses"].is_array())
        return false;
    const Json& indices = lot["lot"];
    if (!indices.is_array() || indices.size() != 2 || !indices[0].is_number_integer() ||
        !indices[1].is_number_integer())
        return false;
    for (const Json& mass : lot["masses"]) {
        building.components.emplace_back();
        if (!readMass(mass, building.components.back()))
            return false;
    }
    building.computeBounds();
    building.lot[0] = indices[0].get<int>();
    building.lot[1] = indices[1].get<int>();
    return true;
}

// --- Files ------------------------------------------------------------------

std::string leafName(long leaf)
{
    return "leaf_" + std::to_string(leaf);
}

// The folder's subfolder, made if it is not there. False, with error set.
bool makeFolder(const std::string& folder, const std::string& name, std::string& error)
{
    const std::string path = folder + name;
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    const int reason = errno;
    struct stat status;
    error = "cannot write " + path + "/: " +
            (reason == ENOENT && !folder.empty() && stat(folder.c_str(), &status) != 0
                 ? "folder " + folder + " does not exist"
                 : std::string(std::strerror(reason)));
    return false;
}

// Text to path, whole or not at all.
bool writeText(const std::string& path, const std::string& text, unsigned long long& bytes, std::string& error)
{
    StagedFiles files;
    std::FILE* file = files.open(path, error);
    if (!file)
        return false;
    writeBytes(file, text.data(), text.size());
    if (!files.commit(error))
        return false;
    bytes += files.bytes();
    return true;
}

// A file of one JSON line. Bytes that are no UTF-8 (a path given on the
// command line may hold them) become U+FFFD instead of stopping the dump.
std::string fileLine(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool readJson(const std::string& path, Json& value, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    value = Json::parse(in, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        error = "cannot read " + path + ": it is no tile file of Marrowick's";
        return false;
    }
    return true;
}

// What the origin of a footprint file's metres is in the plan's file.
Json originJson(const ExportOrigin& origin)
{
    return {{"latitude", origin.latitude}, {"longitude", origin.longitude}, {"projection", origin.projection}};
}

// --- The leaves -------------------------------------------------------------

class TilesetWriter : public SceneWriter {
public:
    TilesetWriter(const TilePlan& plan, const TileShard& shard, int threads, bool compress)
        : plan(plan), shard(shard), threads(threads), compress(compress), pool(threads), nextLeaf(shard.index)
    {
    }

    bool begin(const std::string& path, std::string& error) override
    {
        folder = folderOf(path);
        if (!makeFolder(folder, "tiles", error) || !makeFolder(folder, "textures", error))
            return false;
        images = std::make_unique<SharedImages>(pool, folder + "textures/", "../textures/", true);
        return true;
    }

    void addLot(Building building) override
    {
        if (!failure.empty())
            return;
        const long number = plan.leafOf(building.lot);
        if (number != leafNumber && !(closeLeaf() && openLeaf(number)))
            return;
        const Box box = worldBox(building.components);
        leafBox.add(box);
        Json lot = {{"lot", {building.lot[0], building.lot[1]}}, {"masses", Json::array()}};
        for (const BuildingComponent& mass : masses(building, box))
            lot["masses"].push_back(massJson(mass));
        leafLots.push_back(std::move(lot));
        leaf->addLot(std::move(building));
    }

    bool finish(std::string& error) override
    {
        if (failure.empty() && closeLeaf() && writeEmptyLeaves(plan.leaves()) && writePlan() && shard.count == 1)
            writeTilesetTree(folder, threads, byteCount, failure);
        error = failure;
        return failure.empty();
    }

private:
    TilePlan plan;
    TileShard shard;
    int threads;
    bool compress;
    TaskPool pool;  // before what hands it tasks
    std::string folder;
    std::unique_ptr<SharedImages> images;
    std::unique_ptr<SceneWriter> leaf;  // the leaf being written; null between leaves
    long leafNumber = -1;
    long nextLeaf;                      // the shard's first leaf not yet begun
    Box leafBox;
    Json leafLots = Json::array();
    std::string failure;                // the first error; nothing is written after it

    bool openLeaf(long number)
    {
        if (!writeEmptyLeaves(number))
            return false;
        leafNumber = number;
        nextLeaf = number + shard.count;
        leafBox = Box();
        leafLots = Json::array();
        leaf = makeTileWriter(*images, threads, compress);
        leaf->setOrigin(origin);
        return leaf->begin(folder + "tiles/" + leafName(number) + ".glb", failure);
    }

    // The leaf's .glb and the file beside it for the last step.
    bool closeLeaf()
    {
        if (!leaf)
            return true;
        std::unique_ptr<SceneWriter> done = std::move(leaf);
        if (!done->finish(failure))
            return false;
        componentCount += done->components();
        notFiniteCount += done->notFinite();
        byteCount += done->bytes();
        // Lots with nothing to show (no finite component) leave the leaf out of the tree.
        Json about = {{"lots", leafBox.empty() ? Json::array() : std::move(leafLots)}, {"run", plan.run}};
        if (!leafBox.empty()) {
            about["box"] = boxJson(leafBox);
            // Where the leaf lies for the quadtree: its place in the grid of
            // leaves, or the middle of its box.
            const long columns = (plan.gridHeight + LEAF_SIDE - 1) / LEAF_SIDE;
            about["key"] = plan.footprints ? Json::array({(leafBox.min[0] + leafBox.max[0]) / 2,
                                                          (leafBox.min[2] + leafBox.max[2]) / 2})
                                           : Json::array({leafNumber / columns, leafNumber % columns});
        }
        return writeText(folder + "tiles/" + leafName(leafNumber) + ".json", fileLine(about), byteCount,
                         failure);
    }

    // The shard's leaves before `until` that no lot came to (footprints
    // skipped, or none of a polygon): files that say so.
    bool writeEmptyLeaves(long until)
    {
        for (; nextLeaf < until; nextLeaf += shard.count)
            if (!writeText(folder + "tiles/" + leafName(nextLeaf) + ".json",
                           fileLine({{"lots", Json::array()}, {"run", plan.run}}), byteCount, failure))
                return false;
        return true;
    }

    // What every shard writes alike: how many leaves, where the town lies,
    // whether the tiles are compressed.
    bool writePlan()
    {
        Json about = {{"leaves", plan.leaves()}, {"run", plan.run}};
        if (compress)
            about["compress"] = true;
        if (origin.given)
            about["origin"] = originJson(origin);
        return writeText(folder + "tiles/plan.json", fileLine(about), byteCount, failure);
    }
};

// --- The tree ---------------------------------------------------------------

struct TreeLeaf {
    long number;
    Box box;
    double key[2];
    long lots;
};

struct TreeNode {
    std::string name;            // file name without extension: leaf_T, or p and the quadrants
    long leaf = -1;              // its TreeLeaf for a leaf; -1 for a parent
    std::vector<std::size_t> leaves;  // the TreeLeafs under a parent, in their order
    std::vector<TreeNode> children;
    long lots = 0;
    Box box;
    bool content = true;
    double error = 0;
};

TreeNode leafNode(const std::vector<TreeLeaf>& all, std::size_t at)
{
    TreeNode node;
    node.name = leafName(all[at].number);
    node.leaf = static_cast<long>(at);
    node.lots = all[at].lots;
    node.box = all[at].box;
    return node;
}

// A parent over the leaves: at most four leaves as its children, or the
// quadrants of the leaves' keys split at the middle, each a child. Leaves
// whose keys all coincide are split in four runs.
TreeNode parentNode(const std::vector<TreeLeaf>& all, std::vector<std::size_t> leaves, const std::string& name)
{
    TreeNode node;
    node.name = name;
    for (std::size_t at : leaves)
        node.lots += all[at].lots;
    if (leaves.size() <= 4) {
        for (std::size_t at : leaves)
            node.children.push_back(leafNode(all, at));
        node.leaves = std::move(leaves);
        return node;
    }
    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    for (std::size_t at : leaves)
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], all[at].key[k]);
            high[k] = std::max(high[k], all[at].key[k]);
        }
    std::vector<std::size_t> quadrants[4];
    if (low[0] == high[0] && low[1] == high[1]) {
        for (std::size_t n = 0; n < leaves.size(); ++n)
            quadrants[n * 4 / leaves.size()].push_back(leaves[n]);
    } else {
        const double middle[2] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2};
        for (std::size_t at : leaves)
            quadrants[(all[at].key[0] >= middle[0] ? 1 : 0) + (all[at].key[1] >= middle[1] ? 2 : 0)].push_back(at);
    }
    for (int q = 0; q < 4; ++q) {
        if (quadrants[q].size() == 1)
            node.children.push_back(leafNode(all, quadrants[q][0]));
        else if (!quadrants[q].empty())
            node.children.push_back(parentNode(all, quadrants[q], name + char('0' + q)));
    }
    node.leaves = std::move(leaves);
    return node;
}

class TreeWriter {
public:
    TreeWriter(const std::string& folder, int threads, unsigned long long& bytes, std::string& error)
        : folder(folder), threads(threads), pool(threads),
          images(pool, folder + "textures/", "../textures/", false), bytes(bytes), error(error)
    {
    }

    bool write()
    {
        Json plan;
        if (!readJson(folder + "tiles/plan.json", plan, error))
            return false;
        if (!plan["leaves"].is_number_integer() || plan["leaves"].get<long>() < 0) {
            error = "cannot read " + folder + "tiles/plan.json: it gives no number of leaves";
            return false;
        }
        const Json& where = plan["origin"];
        if (where.is_object() && where["latitude"].is_number() && where["longitude"].is_number() &&
            where["projection"].is_string())
            origin = {true, where["longitude"].get<double>(), where["latitude"].get<double>(),
                      where["projection"].get<std::string>()};
        run = plan["run"].is_string() ? plan["run"].get<std::string>() : std::string();
        compress = plan["compress"].is_boolean() && plan["compress"].get<bool>();
        if (!readLeaves(plan["leaves"].get<long>()))
            return false;
        if (leaves.empty()) {
            error = "cannot make " + folder + TILESET_FILE + ": no lot of the city has anything to show";
            return false;
        }
        std::vector<std::size_t> everyLeaf(leaves.size());
        for (std::size_t n = 0; n < leaves.size(); ++n)
            everyLeaf[n] = n;
        TreeNode root = parentNode(leaves, everyLeaf, "p");
        if (!writeContents(root))
            return false;
        return writeTileset(root);
    }

private:
    std::string folder;
    int threads;
    TaskPool pool;
    SharedImages images;
    unsigned long long& bytes;
    std::string& error;
    ExportOrigin origin;
    std::string run;               // of the plan, which every leaf must share
    std::FILE* tileset = nullptr;  // tileset.json while it is written
    std::string text;              // of tileset.json, not yet written
    bool compress = false;         // the parents as the leaves
    std::vector<TreeLeaf> leaves;  // those with lots, in their order

    bool readLeaves(long count)
    {
        for (long number = 0; number < count; ++number) {
            const std::string path = folder + "tiles/" + leafName(number) + ".json";
            Json about;
            if (!readJson(path, about, error)) {
                if (errno == ENOENT)
                    error = "cannot read " + path + ": there is no such file: every shard must have written "
                                                    "its tiles before the tileset is made";
                return false;
            }
            if (!about["lots"].is_array() || !about["run"].is_string()) {
                error = "cannot read " + path + ": it is no tile file of Marrowick's";
                return false;
            }
            if (about["run"] != run) {
                error = "cannot make " + folder + TILESET_FILE + ": " + path + " is of another city (" +
                        quotedText(about["run"].get<std::string>()) + ") than tiles/plan.json (" + quotedText(run) +
                        "): write the leaves of every shard with the same options";
                return false;
            }
            if (about["lots"].empty())
                continue;
            TreeLeaf leaf{number, Box(), {0, 0}, static_cast<long>(about["lots"].size())};
            const Json& key = about["key"];
            if (!readBox(about["box"], leaf.box) || !key.is_array() || key.size() != 2 || !key[0].is_number() ||
                !key[1].is_number()) {
                error = "cannot read " + path + ": it is no tile file of Marrowick's";
                return false;
            }
            leaf.key[0] = key[0].get<double>();
            leaf.key[1] = key[1].get<double>();
            leaves.push_back(leaf);
        }
        return true;
    }

    // The parents' contents, children first; every box and error.
    bool writeContents(TreeNode& node)
    {
        if (node.leaf >= 0)
            return true;
        double childError = 0;
        for (TreeNode& child : node.children) {
            if (!writeContents(child))
                return false;
            node.box.add(child.box);
            childError = std::max(childError, child.error);
        }
        node.content = node.lots <= MAX_CONTENT_LOTS && !node.leaves.empty();
        if (node.content && !writeMasses(node))
            return false;
        node.error = node.content ? std::max(MASS_ERROR, childError) : std::max(node.box.diagonal(), childError);
        return true;
    }

    // The masses of every lot under the parent, lot by lot.
    bool writeMasses(TreeNode& node)
    {
        std::unique_ptr<SceneWriter> writer = makeTileWriter(images, threads, compress);
        writer->setOrigin(origin);
        if (!writer->begin(folder + "tiles/" + node.name + ".glb", error))
            return false;
        for (std::size_t at : node.leaves) {
            const std::string path = folder + "tiles/" + leafName(leaves[at].number) + ".json";
            Json about;
            if (!readJson(path, about, error))
                return false;
            const Json& lots = about["lots"];
            for (std::size_t n = 0; lots.is_array() && n < lots.size(); ++n) {
                Building building{std::vector<BuildingComponent>()};
                if (!readLot(lots[n], building)) {
                    error = "cannot read " + path + ": lot " + std::to_string(n) + " is not as Marrowick writes it";
                    return false;
                }
                node.box.add(worldBox(building.components));
                writer->addLot(std::move(building));
            }
        }
        if (!writer->finish(error))
            return false;
        bytes += writer->bytes();
        return true;
    }

    // tileset.json, its text written out a megabyte at a time.
    bool writeTileset(const TreeNode& root)
    {
        StagedFiles files;
        tileset = files.open(folder + TILESET_FILE, error);
        if (!tileset)
            return false;
        JsonLayout json(text, true, 0);
        json.beginObject();
        json.key("asset");
        json.beginObject();
        json.key("generator");
        json.value(std::string(EXPORT_GENERATOR));
        json.key("version");
        json.value(std::string("1.1"));
        json.end();
        json.key("geometricError");
        json.value(std::max(root.box.diagonal(), root.error));
        json.key("root");
        writeTile(json, root, true);
        json.end();
        text += '\n';
        writeBytes(tileset, text.data(), text.size());
        if (!files.commit(error))
            return false;
        bytes += files.bytes();
        return true;
    }

    void writeTile(JsonLayout& json, const TreeNode& node, bool root)
    {
        json.beginObject();
        json.key("boundingVolume");
        json.beginObject();
        json.key("box");
        json.beginArray();
        // y up to z up: the glTF's (x, y, z) is the tileset's (x, -z, y).
        const Box& box = node.box;
        const double centre[3] = {(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2,
                                  (box.min[2] + box.max[2]) / 2};
        const double half[3] = {(box.max[0] - box.min[0]) / 2 + BOX_MARGIN, (box.max[1] - box.min[1]) / 2 + BOX_MARGIN,
                                (box.max[2] - box.min[2]) / 2 + BOX_MARGIN};
        for (double value : {centre[0], -centre[2], centre[1], half[0], 0.0, 0.0, 0.0, half[2], 0.0, 0.0, 0.0, half[1]})
            json.value(value == 0 ? 0.0 : value);
        json.end();
        json.end();
        if (node.leaf < 0 && !node.children.empty()) {
            json.key("children");
            json.beginArray();
            for (const TreeNode& child : node.children)
                writeTile(json, child, false);
            json.end();
        }
        if (node.content) {
            json.key("content");
            json.beginObject();
            json.key("uri");
            json.value("tiles/" + node.name + ".glb");
            json.end();
        }
        json.key("geometricError");
        json.value(node.error);
        if (root) {
            json.key("refine");
            json.value(std::string("REPLACE"));
            if (origin.given) {
                json.key("transform");
                json.beginArray();
                for (double value : eastNorthUp(origin.longitude, origin.latitude))
                    json.value(value);
                json.end();
            }
        }
        json.end();
        if (text.size() >= TEXT_CHUNK) {
            writeBytes(tileset, text.data(), text.size());
            text.clear();
        }
    }

    // The column-major matrix that takes east, north and up metres at the
    // point of the ellipsoid to the Earth's fixed frame (ECEF).
    static std::vector<double> eastNorthUp(double longitude, double latitude)
    {
        const double lon = longitude * M_PI / 180, lat = latitude * M_PI / 180;
        const double e2 = EARTH_FLATTENING * (2 - EARTH_FLATTENING);
        const double n = EARTH_RADIUS / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
        return {-std::sin(lon), std::cos(lon), 0, 0,
                -std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat), 0,
                std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat), 0,
                n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon), n * (1 - e2) * std::sin(lat), 1};
    }
};

}  // namespace

bool isTilesetPath(const std::string& path)
{
    return path.substr(folderOf(path).size()) == TILESET_FILE;
}

long TilePlan::leaves() const
{
    if (footprints)
        return (features + LEAF_RUN - 1) / LEAF_RUN;
    return static_cast<long>((gridWidth + LEAF_SIDE - 1) / LEAF_SIDE) * ((gridHeight + LEAF_SIDE - 1) / LEAF_SIDE);
}

long TilePlan::leafOf(const int lot[2]) const
{
    if (footprints)
        return lot[0] / LEAF_RUN;
    return static_cast<long>(lot[0] / LEAF_SIDE) * ((gridHeight + LEAF_SIDE - 1) / LEAF_SIDE) + lot[1] / LEAF_SIDE;
}

std::vector<std::pair<int, int>> TilePlan::gridLots(long leaf) const
{
    const long columns = (gridHeight + LEAF_SIDE - 1) / LEAF_SIDE;
    const int i0 = static_cast<int>(leaf / columns) * LEAF_SIDE, j0 = static_cast<int>(leaf % columns) * LEAF_SIDE;
    std::vector<std::pair<int, int>> lots;
    for (int i = i0; i < std::min(i0 + LEAF_SIDE, gridWidth); ++i)
        for (int j = j0; j < std::min(j0 + LEAF_SIDE, gridHeight); ++j)
            lots.emplace_back(i, j);
    return lots;
}

std::unique_ptr<SceneWriter> makeTilesetWriter(const TilePlan& plan, const TileShard& shard, int threads,
                                               bool compress)
{
    return std::make_unique<TilesetWriter>(plan, shard, threads, compress);
}

bool writeTilesetTree(const std::string& folder, int threads, unsigned long long& bytes, std::string& error)
{
    return TreeWriter(folder, threads, bytes, error).write();
}
