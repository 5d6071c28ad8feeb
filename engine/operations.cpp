#include "engine/operations.h"

#include "engine/asset_library.h"
#include "scene/component_frame.h"
#include "engine/engine_state.h"
#include "engine/expression.h"
#include "grammar/made_symbols.h"
#include "scene/outline_mesh.h"
#include "footprints/roof.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

OperationFaults takeOperationFaults()
{
    DerivationState& state = defaultDerivationState();
    const OperationFaults taken = state.faults;
    state.faults = OperationFaults();
    return taken;
}

// The engine's own symbols. What each handler below pushes is what
// madeSymbols (grammar/made_symbols.h) says it makes: change both together.
static const Symbol EMPTY(NOTHING_SYMBOL), TERMINAL(TEXTURED_SYMBOL), FINISHED(FINISHED_SYMBOL);

// Successor k of the action; an unwritten name is the empty symbol.
static Symbol successor(const ActionNames& names, int k)
{
    return k >= 0 && k < MAX_SUCCESSORS ? names.successors[k] : Symbol();
}

// The shape b becomes successor k of the action: its name, and the values
// its call gave, if it was called.
static void makeSuccessor(BuildingComponent& b, const DerivationState& state, const ActionNames& names, int k)
{
    b.symbol = successor(names, k);
    b.arguments = state.successorCalls && k >= 0 && k < MAX_SUCCESSORS ? state.successorCalls[k] : 0;
}

// Parameter k of the action; a parameter that was not written is the empty
// expression (value 0, no name), whatever the unused slot holds.
static inline const Expression& param(const Action& action, int k)
{
    static const Expression empty = {};
    return k < action.NumParams && k < MAX_PARAMS ? action.params[k] : empty;
}

ActionNames::ActionNames(const Action& action)
{
    const int count = action.NumRep < MAX_SUCCESSORS ? action.NumRep : MAX_SUCCESSORS;
    for (int k = 0; k < count; ++k) {
        const char* successor = action.successors[k];
        successors[k] = Symbol(std::string_view(successor, strnlen(successor, SUCCESSOR_SIZE)));
    }
    const char* word = firstName(param(action, 0));
    name = Symbol(std::string_view(word, strnlen(word, NAME_SIZE)));
    for (int k = 0; k < count; ++k)
        calls = calls || !action.arguments[k].empty();
}

// A word parameter ("X", "sidefaces") compared as the grammar wrote it.
static bool nameIs(const Expression& expression, const char* word)
{
    return std::strncmp(firstName(expression), word, NAME_SIZE) == 0;
}

// "X" 0, "Y" 1, "Z" 2; any other name falls back to X.
static int axisOf(const Expression& expression)
{
    if (nameIs(expression, "Y"))
        return 1;
    if (nameIs(expression, "Z"))
        return 2;
    return 0;
}

// A shape keeps its outline while its box keeps its x and z extent; else it
// is its box again, and the mesh that was its outline extruded goes too.
static void dropOutline(BuildingComponent& c)
{
    if (!c.outline)
        return;
    if (c.mesh != NO_MESH)
        c.mesh = NO_MESH;
    c.outline.reset();
}

// The outline extruded: Extrude made its mesh of it.
static bool extruded(const BuildingComponent& c)
{
    return c.outline && c.mesh != NO_MESH;
}

// Size -> "Size" "(" sx "," sy "," sz ")" [ "{" successor "}" ]
// A relative parameter scales the extent, an absolute one replaces it. Draws
// go to the copy, so with a successor they reach only that successor.
static void opSize(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                   std::vector<BuildingComponent>& active)
{
    BuildingComponent c = comp;
    state.currentComponent = &c;
    for (int k = 0; k < 3; ++k) {
        const float v = evaluate(state, param(action, k));
        c.size[k] = isRelative(param(action, k)) ? c.size[k] * v : v;
    }
    state.variables[ScopeTable::SX] = c.size[0];
    state.variables[ScopeTable::SY] = c.size[1];
    state.variables[ScopeTable::SZ] = c.size[2];
    state.currentComponent = &comp;
    if (c.size[0] != comp.size[0] || c.size[2] != comp.size[2])
        dropOutline(c);
    if (action.NumRep > 0) {
        makeSuccessor(c, state, names, 0);
        active.push_back(std::move(c));
    } else {
        for (int k = 0; k < 3; ++k)
            comp.size[k] = c.size[k];
        if (!c.outline)
            dropOutline(comp);
    }
}

// Extrude -> "Extrude" "(" height ")" [ "{" successor "}" ]
// The shape's height becomes the value (a relative one scales it; one of 0 or
// less, or no number, is 0), as Size would set it; a shape on an outline
// becomes the outline extruded, drawn as its mesh. With a successor, a copy
// named by it; else in place.
static void opExtrude(DerivationState& state, const Action& action, const ActionNames& names,
                      BuildingComponent& comp, std::vector<BuildingComponent>& active)
{
    const float v = evaluate(state, param(action, 0));
    float height = isRelative(param(action, 0)) ? comp.size[1] * v : v;
    if (!(height > 0.0f))
        height = 0.0f;
    state.variables[ScopeTable::SY] = height;
    BuildingComponent* shape = &comp;
    if (action.NumRep > 0) {
        active.push_back(comp);
        shape = &active.back();
        shape->symbol = successor(names, 0);
    }
    shape->size[1] = height;
    if (shape->outline)
        shape->mesh = extrudedMeshId(*shape->outline);
}

// A part of a split is a box, and knows its place among the parts; split
// along y it keeps the outline it stands on.
static void placeInSplit(BuildingComponent& part, int axis, int index, int count)
{
    part.shape = SHAPE_BOX;
    if (axis != 1)
        dropOutline(part);
    part.splitIndex = index;
    part.splitCount = count;
}

// Subdiv -> "Subdiv" "(" axis "," size1 ... ")" "{" name1 "|" ... "}"
// Absolute sizes are evaluated once, in order, before any part is made, so a
// random size is drawn once; relative parts share what the absolute parts
// leave of the extent. No part is negative and none overlaps another: a size
// below 0 (or not a number) counts as 0, a scope of negative extent has no
// room, and absolute parts that add up to more than the room are scaled down
// together to fill it exactly, leaving the relative parts empty.
static void opSubdiv(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                     std::vector<BuildingComponent>& active)
{
    const int n = action.NumParams < MAX_PARAMS ? action.NumParams : MAX_PARAMS;
    const int a = axisOf(param(action, 0));
    auto nonNegative = [](float v) { return v > 0.0f ? v : 0.0f; };
    // Part j: relative, with its number, or absolute, with its size fixed.
    bool relativePart[MAX_PARAMS];
    float value[MAX_PARAMS];
    for (int j = 1; j < n; ++j) {
        relativePart[j] = isRelative(param(action, j));
        value[j] = nonNegative(relativePart[j] ? relativeValue(param(action, j)) : evaluate(state, param(action, j)));
    }
    float absolute = 0, relative = 0;
    for (int j = 1; j < n; ++j)
        (relativePart[j] ? relative : absolute) += value[j];
    const float room = nonNegative(comp.size[a]);
    const bool overfull = absolute > room;
    // Rounding of sizes that add up to the extent is no fault to report.
    if (absolute > room * (1.0f + 1e-5f))
        ++state.faults.overfullSplits;
    float run = 0;
    for (int j = 1; j < n; ++j) {
        const Symbol name = successor(names, j - 1);
        float w;
        if (!relativePart[j])
            w = overfull ? nonNegative(value[j] * (room / absolute)) : value[j];
        else if (relative != 0.0f && !overfull)
            w = nonNegative((room - absolute) * value[j] / relative);
        else
            w = 0.0f;  // relative sizes summing to 0, or no room left, share nothing
        const float start = j > 1 ? run : comp.position[a];
        run = start + w;
        if (name == EMPTY)
            continue;
        BuildingComponent b = comp;
        b.position[a] = start;
        b.size[a] = w;
        makeSuccessor(b, state, names, j - 1);
        placeInSplit(b, a, j - 1, n - 1);
        active.push_back(std::move(b));
    }
}

// Tile i of `count` along axis a starts i steps from the scope's start and
// is sizeOf(its start) long. Tiling stops when the work stack reaches the
// derivation's limit, which then ends the derivation.
template <typename SizeOf>
static void pushTiles(const DerivationState& state, const ActionNames& names, const BuildingComponent& comp, int a,
                      float count, float step, std::vector<BuildingComponent>& active, SizeOf sizeOf)
{
    const float start = comp.position[a];
    for (int i = 0; static_cast<float>(i) < count; ++i) {
        if (active.size() >= state.limits.components)
            return;
        BuildingComponent b = comp;
        b.position[a] = start + step * static_cast<float>(i);
        b.size[a] = sizeOf(b.position[a]);
        makeSuccessor(b, state, names, 0);
        placeInSplit(b, a, i, static_cast<int>(std::fmin(count, 2e9f)));
        active.push_back(std::move(b));
    }
}

// Repeat -> "Repeat" "(" axis "," tile ")" "{" name "}"
// Tiles of size t from the scope's start; the last takes the remainder. A tile
// of 0 or less, or a NaN, makes no tiles (the count would be infinite or
// meaningless). Tiling stops when the work stack reaches the derivation's
// limit, which then ends the derivation.
static void opRepeat(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                     std::vector<BuildingComponent>& active)
{
    const int a = axisOf(param(action, 0));
    const float t = evaluate(state, param(action, 1));
    if (!(t > 0.0f))
        return;
    const float count = std::ceil(comp.size[a] / t);
    const float end = comp.position[a] + comp.size[a];
    pushTiles(state, names, comp, a, count, t, active, [&](float position) {
        return end < position + t ? comp.size[a] - t * (count - 1.0f) : t;
    });
}

// RepeatFit -> "RepeatFit" "(" axis "," tile ")" "{" name "}"
// As many whole tiles as fit, at least one, each stretched to fill the scope
// exactly. A quotient a hair below a whole number (0.9 / 0.3) counts as that
// number: the tiles fit.
static void opRepeatFit(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                        std::vector<BuildingComponent>& active)
{
    const int a = axisOf(param(action, 0));
    const float t = evaluate(state, param(action, 1));
    const float extent = comp.size[a];
    if (!(t > 0.0f) || !(extent > 0.0f))
        return;
    const float count = std::fmax(1.0f, std::floor(extent / t + 1e-4f));
    const float tile = extent / count;
    pushTiles(state, names, comp, a, count, tile, active, [tile](float) { return tile; });
}

// The face of comp's box as a flat box named `name`: its frame is comp's
// turned further by the face's quarter turn, and its position is the face's
// corner taken back through that quarter turn, so that it lies on the
// scope's face however comp is turned (rotation acts about the world origin).
static BuildingComponent faceOf(const BuildingComponent& comp, int face, const Symbol& name)
{
    const float px = comp.position[0], py = comp.position[1], pz = comp.position[2];
    const float sx = comp.size[0], sy = comp.size[1], sz = comp.size[2];
    struct Frame {
        float position[3];
        float size[3];
        int rotationAxis;
        float turn;
    };
    const Frame frames[FACE_COUNT] = {
        {{px, py, pz + sz}, {sx, sy, 0}, 1, 0},          // front
        {{-px - sx, py, -pz}, {sx, sy, 0}, 1, 180},      // back
        {{-pz - sz, py, px + sx}, {sz, sy, 0}, 1, 90},   // right
        {{pz, py, -px}, {sz, sy, 0}, 1, -90},            // left
        {{px, -pz - sz, py + sy}, {sx, sz, 0}, 0, -90},  // top
        {{px, pz, -py}, {sx, sz, 0}, 0, 90},             // bottom
    };
    BuildingComponent b = comp;
    for (int k = 0; k < 3; ++k) {
        b.position[k] = frames[face].position[k];
        b.size[k] = frames[face].size[k];
    }
    turnedRotation(comp.rotation, frames[face].rotationAxis, frames[face].turn, b.rotation);
    b.symbol = name;
    b.shape = SHAPE_BOX;
    dropOutline(b);
    return b;
}

// A wall of an extruded outline as a flat box facing out: its x runs along
// the wall as the ring does (left to right seen from outside), its frame is
// comp's turned about y onto the wall, its position the wall's start taken
// back through that turn.
static BuildingComponent wallOf(const BuildingComponent& comp, const OutlineWall& wall, int index, int count,
                                Symbol name)
{
    const double dx = wall.to.x - wall.from.x, dz = wall.to.z - wall.from.z;
    const float turn = static_cast<float>(std::atan2(-dz, dx) * (180 / M_PI));
    const double r = turn * (M_PI / 180), c = std::cos(r), s = std::sin(r);
    const double x = comp.position[0] + wall.from.x, z = comp.position[2] + wall.from.z;
    BuildingComponent b = comp;
    b.position[0] = static_cast<float>(x * c - z * s);
    b.position[2] = static_cast<float>(x * s + z * c);
    b.size[0] = static_cast<float>(std::hypot(dx, dz));
    b.size[2] = 0;
    turnedRotation(comp.rotation, 1, turn, b.rotation);
    b.symbol = name;
    b.shape = SHAPE_BOX;
    dropOutline(b);
    b.splitIndex = index;
    b.splitCount = count;
    return b;
}

// The top or bottom of an extruded outline: the box's face carrying the
// outline's triangles.
static BuildingComponent capOf(const BuildingComponent& comp, int face, const Symbol& name)
{
    BuildingComponent b = faceOf(comp, face, name);
    b.mesh = capMeshId(*comp.outline, comp.size[2], face == FACE_TOP);
    return b;
}

// Comp on an extruded outline: a wall for each run of its rings' edges, for
// the faces the walls answer to (scene/outline_mesh.h), numbered by
// Scope.index; top and bottom are the outline's triangles.
static void compOutline(const Action& action, const ActionNames& names, const BuildingComponent& comp,
                        std::vector<BuildingComponent>& active)
{
    const std::vector<OutlineWall> walls = outlineWalls(*comp.outline);
    const int count = static_cast<int>(walls.size());
    auto pushWalls = [&](int face, Symbol name) {
        for (int w = 0; w < count; ++w)
            if (face < 0 || walls[w].face == face)
                active.push_back(wallOf(comp, walls[w], w, count, name));
    };
    if (!choosesFaces(action)) {
        pushWalls(-1, successor(names, 0));
        active.push_back(capOf(comp, FACE_TOP, FINISHED));
        return;
    }
    ChosenFace faces[FACE_COUNT];
    const int chosen = chooseFaces(action, faces);
    for (int f = 0; f < chosen; ++f) {
        const Symbol name = successor(names, faces[f].name);
        if (name == EMPTY)
            continue;
        if (faces[f].face == FACE_TOP || faces[f].face == FACE_BOTTOM)
            active.push_back(capOf(comp, faces[f].face, name));
        else
            pushWalls(faces[f].face, name);
    }
}

// Comp -> "Comp" "(" "sidefaces" ")" "{" name "}"
//       | "Comp" "(" face ":" names "," ... ")"
// sidefaces: the four sides named `name` and the top named "finished".
// With faces, each selector's faces in order, named by its one name or by one
// name each; a face goes to the first selector that names it, and one named
// "empty" is not made.
static void opComp(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                   std::vector<BuildingComponent>& active)
{
    if (state.keepMasses)
        state.masses.push_back(comp);
    const Expression& first = param(action, 0);
    if (extruded(comp) && (choosesFaces(action) || nameIs(first, "sidefaces"))) {
        compOutline(action, names, comp, active);
        return;
    }
    if (choosesFaces(action)) {
        ChosenFace faces[FACE_COUNT];
        const int count = chooseFaces(action, faces);
        for (int f = 0; f < count; ++f) {
            const Symbol name = successor(names, faces[f].name);
            if (name != EMPTY)
                active.push_back(faceOf(comp, faces[f].face, name));
        }
        return;
    }
    if (!nameIs(first, "sidefaces"))
        return;
    const Symbol side = successor(names, 0);
    for (int face : {FACE_FRONT, FACE_BACK, FACE_RIGHT, FACE_LEFT})
        active.push_back(faceOf(comp, face, side));
    active.push_back(faceOf(comp, FACE_TOP, FINISHED));
}

// Whether the outline is the rectangle of the box it stands on, whose roof
// is the box's.
static bool outlineIsItsBox(const ShapeOutline& outline, const float size[3])
{
    if (outline.polygons.size() != 1 || !outline.polygons[0].holes.empty() || outline.polygons[0].outer.size() != 4)
        return false;
    const double near = 1e-4 * (1 + std::fmax(size[0], size[2]));
    int corners = 0;  // a bit for each corner of the box met
    for (const OutlinePoint& p : outline.polygons[0].outer) {
        const bool x0 = std::fabs(p.x) <= near, x1 = std::fabs(p.x - size[0]) <= near;
        const bool z0 = std::fabs(p.z) <= near, z1 = std::fabs(p.z - size[2]) <= near;
        if (!(x0 || x1) || !(z0 || z1))
            return false;
        corners |= 1 << ((x1 ? 1 : 0) + (z1 ? 2 : 0));
    }
    return corners == 15;
}

// The roof's triangles as a mesh in the frame of the box that holds them
// (low: that box's corner in the outline's frame), one flat normal a face;
// the texture runs over slopes as seen from above and up walls.
static ComponentMesh roofMesh(const std::vector<RoofTriangle>& triangles, const double low[3], const double extent[3])
{
    ComponentMesh mesh;
    mesh.name = "footprint roof";
    MeshPart& part = mesh.parts.emplace_back();
    part.vertices.reserve(triangles.size() * 3);
    part.indices.reserve(triangles.size() * 3);
    auto share = [&](double v, int axis) { return extent[axis] > 0 ? static_cast<float>((v - low[axis]) / extent[axis]) : 0.0f; };
    for (const RoofTriangle& t : triangles) {
        const RoofPoint &a = t.corner[0], &b = t.corner[1], &c = t.corner[2];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0))
            continue;
        for (double& k : n)
            k /= length;
        const bool upright = std::fabs(n[1]) < 0.5;
        const int across = std::fabs(n[0]) > std::fabs(n[2]) ? 2 : 0;
        for (const RoofPoint& p : t.corner) {
            MeshVertex vertex;
            const double at[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                vertex.position[k] = static_cast<float>(at[k] - low[k]);
                vertex.normal[k] = static_cast<float>(n[k]);
            }
            vertex.texCoord[0] = share(at[upright ? across : 0], upright ? across : 0);
            vertex.texCoord[1] = upright ? share(p.y, 1) : 1 - share(p.z, 2);
            part.indices.push_back(static_cast<uint32_t>(part.vertices.size()));
            part.vertices.push_back(vertex);
        }
    }
    mesh.finish();
    return mesh;
}

// The roof of a shape on an outline: the roof of each of its polygons
// (footprints/roof.h) on the box's top face, in a box that holds them all,
// drawn as their mesh. A polygon no roof of its kind can be made of is
// roofed flat and counted.
static BuildingComponent outlineRoof(DerivationState& state, const BuildingComponent& comp, int type, float angle,
                                     float overhang)
{
    static const RoofKind KINDS[ROOF_TYPE_COUNT] = {ROOF_GABLE, ROOF_HIP, ROOF_SHED, ROOF_PYRAMID, ROOF_FLAT};
    std::vector<RoofTriangle> triangles;
    for (const OutlinePolygon& polygon : comp.outline->polygons) {
        Roof roof = makeRoof(polygon, KINDS[type], angle, overhang);
        if (!roof.failure.empty() && state.faults.flatRoofs++ == 0)
            state.faults.flatRoofReason = roof.failure;
        triangles.insert(triangles.end(), roof.triangles.begin(), roof.triangles.end());
    }
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const RoofTriangle& t : triangles)
        for (const RoofPoint& p : t.corner) {
            const double at[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::fmin(low[k], at[k]);
                high[k] = std::fmax(high[k], at[k]);
            }
        }
    BuildingComponent b = comp;
    b.outline.reset();
    b.mesh = NO_MESH;
    if (triangles.empty())
        return b;  // nothing could be made of it, not even flat
    const double extent[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    b.shape = SHAPE_BOX;
    for (int k = 0; k < 3; ++k) {
        b.position[k] = static_cast<float>(comp.position[k] + (k == 1 ? comp.size[1] : 0) + low[k]);
        b.size[k] = static_cast<float>(extent[k]);
    }
    b.mesh = addMesh(roofMesh(triangles, low, extent));
    return b;
}

// Roof -> "Roof" "(" type "," angle [ "," overhang ] ")" [ "{" name "}" ]
// The roof's box stands on the scope's top face, widened by the overhang on
// every side and lowered so that its slopes run on through the eaves; its
// height follows from the angle: half the depth (the shorter side for a hip,
// half the width for a pyramid, the whole depth for a shed) times its
// tangent, the angle taken into 0 to 89 degrees. A flat roof is the top
// face widened by the overhang, a box of no height. On an outline other than
// its box's rectangle, the roof is the outline's (footprints/roof.h), drawn
// as its mesh. The roof is finished, or named by its successor.
static void opRoof(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                   std::vector<BuildingComponent>& active)
{
    const int type = roofTypeNamed(firstName(param(action, 0)));
    if (type < 0)
        return;
    const float written = evaluate(state, param(action, 1));
    const float angle = type == FLAT_ROOF_TYPE ? 0.0f : roofAngle(written);
    if (type != FLAT_ROOF_TYPE && angle != written)
        ++state.faults.roofAngles;
    const float overhang = action.NumParams > 2 ? evaluate(state, param(action, 2)) : 0.0f;
    const float slope = std::tan(angle * 3.14159265358979f / 180.0f);
    const float width = comp.size[0] + 2 * overhang, depth = comp.size[2] + 2 * overhang;
    if (comp.outline && !outlineIsItsBox(*comp.outline, comp.size)) {
        BuildingComponent b = outlineRoof(state, comp, type, angle, overhang);
        b.symbol = action.NumRep > 0 ? successor(names, 0) : FINISHED;
        if (b.symbol != EMPTY && b.mesh != NO_MESH)
            active.push_back(std::move(b));
        return;
    }
    const ComponentShape shape =
        type == FLAT_ROOF_TYPE ? SHAPE_BOX : static_cast<ComponentShape>(SHAPE_GABLE_ROOF + type);
    float run = depth / 2;  // from an eave to below the ridge
    if (shape == SHAPE_HIP_ROOF)
        run = std::fmin(width, depth) / 2;
    else if (shape == SHAPE_PYRAMID_ROOF)
        run = width / 2;
    else if (shape == SHAPE_SHED_ROOF)
        run = depth;
    BuildingComponent b = comp;
    b.position[0] = comp.position[0] - overhang;
    b.position[1] = comp.position[1] + comp.size[1] - overhang * slope;
    b.position[2] = comp.position[2] - overhang;
    b.size[0] = width;
    b.size[1] = run * slope;
    b.size[2] = depth;
    b.shape = shape;
    b.mesh = 0;  // the roof is its own shape, not an asset's
    b.outline.reset();
    if (action.NumRep > 0)
        makeSuccessor(b, state, names, 0);
    else
        b.symbol = FINISHED;
    if (b.symbol != EMPTY)
        active.push_back(std::move(b));
}

// Replace -> "Replace" "(" name ")"
static void opReplace(DerivationState&, const Action&, const ActionNames& names, BuildingComponent& comp,
                      std::vector<BuildingComponent>& active)
{
    const Symbol name = names.name;
    if (name == EMPTY)
        return;
    BuildingComponent b = comp;
    b.symbol = name;
    active.push_back(std::move(b));
}

// Texture -> "Texture" "(" file [ "," anything ] ")"
// A second parameter is never evaluated: its presence keeps the inherited
// spanTexture flag.
static void opTexture(DerivationState&, const Action& action, const ActionNames& names, BuildingComponent& comp,
                      std::vector<BuildingComponent>& active)
{
    BuildingComponent b = comp;
    b.texture = names.name;
    if (action.NumParams < 2)
        b.spanTexture = false;
    // The name the grammar gave the shape ("window") outlives the renaming,
    // for the exports; a terminal textured again keeps its first name.
    if (b.symbol != TERMINAL)
        b.texturedSymbol = b.symbol;
    b.symbol = TERMINAL;
    active.push_back(std::move(b));
}

// Model -> "Model" [ "(" asset ")" ]
// Like Texture, a finished copy, carrying the asset read at the grammar's
// load; an asset that could not be read leaves it its box. Without a name
// Model does nothing, as it always has.
static void opModel(DerivationState&, const Action& action, const ActionNames& names, BuildingComponent& comp,
                    std::vector<BuildingComponent>& active)
{
    if (action.NumParams < 1 || names.name.empty())
        return;
    BuildingComponent b = comp;
    b.mesh = loadedAssetMesh(names.name);
    b.outline.reset();
    if (b.symbol != TERMINAL)
        b.texturedSymbol = b.symbol;
    b.symbol = TERMINAL;
    active.push_back(std::move(b));
}

// "[" saves comp.
static void opPush(DerivationState& state, const Action&, const ActionNames&, BuildingComponent& comp,
                   std::vector<BuildingComponent>&)
{
    if (state.scopeStack.size() >= state.limits.scopeStack) {
        ++state.faults.droppedPushes;
        return;
    }
    state.scopeStack.push_back(comp);
}

// "]" restores comp, draws recorded since the push included, and republishes
// its scope. An unbalanced "]" is ignored.
static void opPop(DerivationState& state, const Action&, const ActionNames&, BuildingComponent& comp,
                  std::vector<BuildingComponent>&)
{
    if (state.scopeStack.empty()) {
        ++state.faults.emptyPops;
        return;
    }
    comp = std::move(state.scopeStack.back());
    state.scopeStack.pop_back();
    state.currentComponent = &comp;
    publishScope(state, comp);
}

// Translate -> "Translate" "(" x "," y "," z ")": along the component's own axes.
static void opTranslate(DerivationState& state, const Action& action, const ActionNames&, BuildingComponent& comp,
                        std::vector<BuildingComponent>&)
{
    for (int k = 0; k < 3; ++k) {
        const float d = evaluate(state, param(action, k));
        comp.position[k] += d;
    }
}

template <int Axis>
static void opRotate(DerivationState& state, const Action& action, const ActionNames&, BuildingComponent& comp,
                     std::vector<BuildingComponent>&)
{
    comp.rotation[Axis] += evaluate(state, param(action, 0));
}

// Rotate -> "Rotate" "(" axis "," angle ")"
// A turn about the scope's own axis through its origin corner, after the
// turns it has: the frame's rotation becomes R * R_axis(angle), and the
// position is taken through the new frame so that the corner stays where it
// was in the world. Chained turns compose as the nodes of a scene graph do.
static void opRotateOwn(DerivationState& state, const Action& action, const ActionNames&, BuildingComponent& comp,
                        std::vector<BuildingComponent>&)
{
    const float angle = evaluate(state, param(action, 1));
    const double origin[3] = {0, 0, 0};
    double corner[3];
    ComponentFrame(comp).toWorld(origin, corner);
    float turned[3];
    turnedRotation(comp.rotation, axisOf(param(action, 0)), angle, turned);
    for (int k = 0; k < 3; ++k)
        comp.rotation[k] = turned[k];
    double position[3];
    ComponentFrame(comp).unturn(corner, position);
    for (int k = 0; k < 3; ++k)
        comp.position[k] = static_cast<float>(position[k]);
}

// Assign -> "Assign" "(" name "," value ")": the value is evaluated first.
static void opAssign(DerivationState& state, const Action& action, const ActionNames&, BuildingComponent&,
                     std::vector<BuildingComponent>&)
{
    const float v = evaluate(state, param(action, 1));
    scopeValue(state, firstName(param(action, 0))) = v;
}

// Indexed by operation id; rand, a function inside expressions, has no handler.
struct OperationTable {
    OperationHandler handlers[OPERATION_COUNT] = {};
    bool filled[OPERATION_COUNT] = {};

    constexpr void set(OperationId id, OperationHandler handler)
    {
        handlers[id] = handler;
        filled[id] = true;
    }
    constexpr bool complete() const
    {
        for (bool f : filled)
            if (!f)
                return false;
        return true;
    }
};

static constexpr OperationTable operationTable = [] {
    OperationTable table;
    table.set(OP_COMP, opComp);
    table.set(OP_SUBDIV, opSubdiv);
    table.set(OP_SIZE, opSize);
    table.set(OP_RAND, nullptr);
    table.set(OP_REPLACE, opReplace);
    table.set(OP_TEXTURE, opTexture);
    table.set(OP_REPEAT, opRepeat);
    table.set(OP_PUSH, opPush);
    table.set(OP_POP, opPop);
    table.set(OP_TRANSLATE, opTranslate);
    table.set(OP_RX, opRotate<0>);
    table.set(OP_RY, opRotate<1>);
    table.set(OP_RZ, opRotate<2>);
    table.set(OP_MODEL, opModel);
    table.set(OP_ASSIGN, opAssign);
    table.set(OP_REPEAT_FIT, opRepeatFit);
    table.set(OP_ROOF, opRoof);
    table.set(OP_ROTATE, opRotateOwn);
    table.set(OP_EXTRUDE, opExtrude);
    return table;
}();
static_assert(operationTable.complete(), "every operation id has its slot");

// The arguments of the successors the action calls, evaluated once, in
// order, before the operation runs, into the derivation's call values; k's
// start in starts[k] (0 for a successor written without a call).
static void evaluateCalls(DerivationState& state, const Action& action, uint32_t starts[MAX_SUCCESSORS])
{
    std::vector<float>& values = *state.callValues;
    for (int k = 0; k < MAX_SUCCESSORS; ++k) {
        starts[k] = 0;
        if (k >= action.NumRep || action.arguments[k].empty())
            continue;
        float given[MAX_PARAMS];
        const size_t count = std::min<size_t>(action.arguments[k].size(), MAX_PARAMS);
        for (size_t p = 0; p < count; ++p)
            given[p] = evaluate(state, action.arguments[k][p]);
        starts[k] = static_cast<uint32_t>(values.size());
        values.insert(values.end(), given, given + count);
    }
}

void applyAction(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                 std::vector<BuildingComponent>& active)
{
    if (action.ID < 0 || action.ID >= OPERATION_COUNT)
        return;
    OperationHandler handler = operationTable.handlers[action.ID];
    if (!handler)
        return;
    if (!names.calls || !state.callValues) {
        handler(state, action, names, comp, active);
        return;
    }
    uint32_t starts[MAX_SUCCESSORS];
    evaluateCalls(state, action, starts);
    state.successorCalls = starts;
    handler(state, action, names, comp, active);
    state.successorCalls = nullptr;
}

void applyAction(const Action& action, BuildingComponent& comp, std::vector<BuildingComponent>& active)
{
    applyAction(defaultDerivationState(), action, ActionNames(action), comp, active);
}
