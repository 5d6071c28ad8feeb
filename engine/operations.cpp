#include "engine/operations.h"

#include "engine/engine_state.h"
#include "engine/expression.h"

#include <cmath>
#include <cstring>
#include <string>

DerivationLimits derivationLimits;
static OperationFaults faults;

OperationFaults takeOperationFaults()
{
    const OperationFaults taken = faults;
    faults = OperationFaults();
    return taken;
}

// Successor k of the action; an unwritten name is the empty symbol.
static void assignSuccessor(std::string& symbol, const Action& action, int k)
{
    if (k < 0 || k >= action.NumRep || k >= MAX_SUCCESSORS) {
        symbol.clear();
        return;
    }
    const char* name = action.successors[k];
    symbol.assign(name, strnlen(name, SUCCESSOR_SIZE));
}

// Parameter k of the action; a parameter that was not written is the empty
// expression (value 0, no name), whatever the unused slot holds.
static const Expression& param(const Action& action, int k)
{
    static const Expression empty = {};
    return k < action.NumParams && k < MAX_PARAMS ? action.params[k] : empty;
}

static void assignName(std::string& target, const Expression& expression)
{
    const char* name = firstName(expression);
    target.assign(name, strnlen(name, NAME_SIZE));
}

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

// Size -> "Size" "(" sx "," sy "," sz ")" [ "{" successor "}" ]
// A relative parameter scales the extent, an absolute one replaces it. Draws
// go to the copy, so with a successor they reach only that successor.
static void opSize(const Action& action, BuildingComponent& comp,
                   std::vector<BuildingComponent>& active)
{
    BuildingComponent c = comp;
    currentComponent = &c;
    for (int k = 0; k < 3; ++k) {
        const float v = evaluate(param(action, k));
        c.size[k] = isRelative(param(action, k)) ? c.size[k] * v : v;
    }
    scopeValue("Scope.sx") = c.size[0];
    scopeValue("Scope.sy") = c.size[1];
    scopeValue("Scope.sz") = c.size[2];
    currentComponent = &comp;
    if (action.NumRep > 0) {
        assignSuccessor(c.symbol, action, 0);
        active.push_back(std::move(c));
    } else {
        for (int k = 0; k < 3; ++k)
            comp.size[k] = c.size[k];
    }
}

// Subdiv -> "Subdiv" "(" axis "," size1 ... ")" "{" name1 "|" ... "}"
// Absolute sizes are evaluated once, in order, before any part is made, so a
// random size is drawn once; relative parts share what the absolute parts
// leave of the extent.
static void opSubdiv(const Action& action, BuildingComponent& comp,
                     std::vector<BuildingComponent>& active)
{
    const int n = action.NumParams < MAX_PARAMS ? action.NumParams : MAX_PARAMS;
    const int a = axisOf(param(action, 0));
    Expression params[MAX_PARAMS];
    for (int j = 1; j < n; ++j) {
        params[j] = param(action, j);
        if (!isRelative(params[j])) {
            const float fixed = evaluate(param(action, j));
            params[j] = Expression();
            params[j].count = 1;
            params[j].tokens[0].kind = Number;
            params[j].tokens[0].value = fixed;
        }
    }
    const float absolute = sumAbsolute(params, n, 1);
    const float relative = sumRelative(params, n, 1);
    float run = 0;
    for (int j = 1; j < n; ++j) {
        BuildingComponent b = comp;
        if (j > 1)
            b.position[a] = run;
        float w;
        if (!isRelative(params[j]))
            w = relativeValue(params[j]);  // the size fixed above
        else if (relative != 0.0f)
            w = (comp.size[a] - absolute) * relativeValue(params[j]) / relative;
        else
            w = 0.0f;  // relative sizes summing to 0 share nothing
        b.size[a] = w;
        run = b.position[a] + w;
        assignSuccessor(b.symbol, action, j - 1);
        if (b.symbol != "empty")
            active.push_back(std::move(b));
    }
}

// Repeat -> "Repeat" "(" axis "," tile ")" "{" name "}"
// Tiles of size t from the scope's start; the last takes the remainder. A tile
// of 0 or less, or a NaN, makes no tiles (the count would be infinite or
// meaningless). Tiling stops when the work stack reaches the derivation's
// limit, which then ends the derivation.
static void opRepeat(const Action& action, BuildingComponent& comp,
                     std::vector<BuildingComponent>& active)
{
    const int a = axisOf(param(action, 0));
    const float t = evaluate(param(action, 1));
    if (!(t > 0.0f))
        return;
    const float count = std::ceil(comp.size[a] / t);
    const float start = comp.position[a];
    const float end = comp.position[a] + comp.size[a];
    for (int i = 0; static_cast<float>(i) < count; ++i) {
        if (active.size() >= derivationLimits.components)
            return;
        BuildingComponent b = comp;
        b.position[a] = start + t * static_cast<float>(i);
        b.size[a] = end < b.position[a] + t ? comp.size[a] - t * (count - 1.0f) : t;
        assignSuccessor(b.symbol, action, 0);
        active.push_back(std::move(b));
    }
}

// Comp -> "Comp" "(" "sidefaces" ")" "{" name "}"
// Each face is a flat box whose position is re-expressed in its turned frame
// so that it lies on the scope's face (rotation acts about the world origin).
static void opComp(const Action& action, BuildingComponent& comp,
                   std::vector<BuildingComponent>& active)
{
    if (!nameIs(param(action, 0), "sidefaces"))
        return;
    const float px = comp.position[0], py = comp.position[1], pz = comp.position[2];
    const float sx = comp.size[0], sy = comp.size[1], sz = comp.size[2];
    struct Face {
        float position[3];
        float size[3];
        int rotationAxis;
        float turn;
    };
    const Face faces[5] = {
        {{px, py, pz + sz}, {sx, sy, 0}, 1, 0},          // front
        {{-px - sx, py, -pz}, {sx, sy, 0}, 1, 180},      // back
        {{-pz - sz, py, px + sx}, {sz, sy, 0}, 1, 90},   // right
        {{pz, py, -px}, {sz, sy, 0}, 1, -90},            // left
        {{px, -pz - sz, py + sy}, {sx, sz, 0}, 0, -90},  // top
    };
    for (int f = 0; f < 5; ++f) {
        BuildingComponent b = comp;
        for (int k = 0; k < 3; ++k) {
            b.position[k] = faces[f].position[k];
            b.size[k] = faces[f].size[k];
        }
        b.rotation[faces[f].rotationAxis] += faces[f].turn;
        if (f < 4)
            assignSuccessor(b.symbol, action, 0);
        else
            b.symbol = "finished";
        active.push_back(std::move(b));
    }
}

// Replace -> "Replace" "(" name ")"
static void opReplace(const Action& action, BuildingComponent& comp,
                      std::vector<BuildingComponent>& active)
{
    BuildingComponent b = comp;
    assignName(b.symbol, param(action, 0));
    if (b.symbol != "empty")
        active.push_back(std::move(b));
}

// Texture -> "Texture" "(" file [ "," anything ] ")"
// A second parameter is never evaluated: its presence keeps the inherited
// spanTexture flag.
static void opTexture(const Action& action, BuildingComponent& comp,
                      std::vector<BuildingComponent>& active)
{
    BuildingComponent b = comp;
    assignName(b.texture, param(action, 0));
    if (action.NumParams < 2)
        b.spanTexture = false;
    // The name the grammar gave the shape ("window") outlives the renaming,
    // for the exports; a terminal textured again keeps its first name.
    if (b.symbol != "terminal")
        b.texturedSymbol = b.symbol;
    b.symbol = "terminal";
    active.push_back(std::move(b));
}

// "[" saves comp.
static void opPush(const Action&, BuildingComponent& comp, std::vector<BuildingComponent>&)
{
    if (scopeStack.size() >= derivationLimits.scopeStack) {
        ++faults.droppedPushes;
        return;
    }
    scopeStack.push_back(comp);
}

// "]" restores comp, draws recorded since the push included, and republishes
// its scope. An unbalanced "]" is ignored.
static void opPop(const Action&, BuildingComponent& comp, std::vector<BuildingComponent>&)
{
    if (scopeStack.empty()) {
        ++faults.emptyPops;
        return;
    }
    comp = std::move(scopeStack.back());
    scopeStack.pop_back();
    currentComponent = &comp;
    publishScope(comp);
}

// Translate -> "Translate" "(" x "," y "," z ")": along the component's own axes.
static void opTranslate(const Action& action, BuildingComponent& comp,
                        std::vector<BuildingComponent>&)
{
    for (int k = 0; k < 3; ++k) {
        const float d = evaluate(param(action, k));
        comp.position[k] += d;
    }
}

template <int Axis>
static void opRotate(const Action& action, BuildingComponent& comp, std::vector<BuildingComponent>&)
{
    comp.rotation[Axis] += evaluate(param(action, 0));
}

// Assign -> "Assign" "(" name "," value ")": the value is evaluated first.
static void opAssign(const Action& action, BuildingComponent&, std::vector<BuildingComponent>&)
{
    const float v = evaluate(param(action, 1));
    scopeValue(firstName(param(action, 0))) = v;
}

struct OperationRow {
    OperationId id;
    OperationHandler handler;
};

// rand (a function inside expressions) and Model have no handler.
static const OperationRow operationRows[] = {
    {OP_COMP, opComp},         {OP_SUBDIV, opSubdiv},       {OP_SIZE, opSize},
    {OP_RAND, nullptr},        {OP_REPLACE, opReplace},     {OP_TEXTURE, opTexture},
    {OP_REPEAT, opRepeat},     {OP_PUSH, opPush},           {OP_POP, opPop},
    {OP_TRANSLATE, opTranslate}, {OP_RX, opRotate<0>},      {OP_RY, opRotate<1>},
    {OP_RZ, opRotate<2>},      {OP_MODEL, nullptr},         {OP_ASSIGN, opAssign},
};
static_assert(sizeof(operationRows) / sizeof(operationRows[0]) == OPERATION_COUNT,
              "one row per operation id");

void fillOperationTable()
{
    for (const OperationRow& row : operationRows)
        operationTable[row.id] = row.handler;
}

void applyAction(const Action& action, BuildingComponent& comp,
                 std::vector<BuildingComponent>& active)
{
    if (action.ID < 0 || action.ID >= OPERATION_COUNT)
        return;
    if (OperationHandler handler = operationTable[action.ID])
        handler(action, comp, active);
}
