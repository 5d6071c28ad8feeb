#include "grammar/scope_sizes.h"

#include "grammar/made_symbols.h"
#include "grammar/walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

const float UNKNOWN = std::nanf("");
constexpr float LOT_SIZE[3] = {20, 0, 20};  // the scope every derivation starts from
// Distinct scopes followed per symbol: enough for the sizes a file spells
// out, and a bound for a recursion that makes a new size at every step.
constexpr std::size_t SCOPES_PER_SYMBOL = 64;
// A sum of parts above the extent by less than this share of it is float
// rounding, which the engine does not report either.
constexpr float ROUNDING = 1e-5f;

bool known(float v) { return !std::isnan(v); }

// What is known of a shape: its size and its turn in degrees, NaN where not.
struct Scope {
    float size[3];
    float rotation[3];

    // Bit patterns, every NaN as one, to tell scopes apart.
    std::string key() const
    {
        std::string bytes;
        for (float v : {size[0], size[1], size[2], rotation[0], rotation[1], rotation[2]}) {
            const float settled = known(v) ? v : UNKNOWN;
            bytes.append(reinterpret_cast<const char*>(&settled), sizeof settled);
        }
        return bytes;
    }
};

// Parameter k as the engine reads it: one not written is empty, and reads 0.
const Expression& param(const Action& a, int k)
{
    static const Expression none = {};
    return k < a.NumParams && k < MAX_PARAMS ? a.params[k] : none;
}

std::string successor(const Action& a, int k)
{
    return k >= 0 && k < a.NumRep && k < MAX_SUCCESSORS ? a.successors[k] : "";
}

float variable(const char* name, const Scope& scope)
{
    static const char* const NAMES[6] = {"Scope.sx", "Scope.sy", "Scope.sz", "Scope.rx", "Scope.ry", "Scope.rz"};
    for (int k = 0; k < 6; ++k)
        if (std::strcmp(name, NAMES[k]) == 0)
            return k < 3 ? scope.size[k] : scope.rotation[k - 3];
    return UNKNOWN;  // a position, the place in a split, a grammar variable
}

float truth(bool holds) { return holds ? 1.0f : -1.0f; }

// The value the engine gives an expression when the shape's scope variables
// read `scope`, in the engine's float arithmetic; NaN when it depends on
// anything else (a draw, a function, an unknown variable).
float valueOf(const Expression& e, const Scope& scope)
{
    if (e.count == 0)
        return 0.0f;
    std::vector<float> stack;
    for (int i = 0; i < e.count && i < MAX_TOKENS; ++i) {
        const ExprToken& t = e.tokens[i];
        if (t.op == 0) {
            if (t.kind == Number || t.kind == RelativeNumber)
                stack.push_back(t.value);
            else
                stack.push_back(t.kind == Variable ? variable(t.name, scope) : UNKNOWN);
            continue;
        }
        if (t.op == OP_FUNCTION || stack.empty())
            return UNKNOWN;
        const float right = stack.back();
        stack.pop_back();
        if (t.op == OP_NEGATE || t.op == OP_NOT) {
            stack.push_back(!known(right) ? UNKNOWN : t.op == OP_NEGATE ? -right : truth(!(right > 0.0f)));
            continue;
        }
        if (stack.empty())
            return UNKNOWN;
        const float left = stack.back();
        stack.pop_back();
        const float difference = left - right;
        const bool equal = -0.0001 < difference && difference < 0.0001;
        float v = UNKNOWN;
        switch (t.op) {
        case '+': v = left + right; break;
        case '-': v = difference; break;
        case '*': v = left * right; break;
        case '/': v = left / right; break;
        case '>': v = truth(left > right); break;
        case '<': v = truth(left < right); break;
        case '=': v = truth(equal); break;
        case '!': v = truth(!equal); break;
        case OP_AND: v = truth(left > 0.0f && right > 0.0f); break;
        case OP_OR: v = truth(left > 0.0f || right > 0.0f); break;
        }
        stack.push_back(known(left) && known(right) ? v : UNKNOWN);
    }
    return stack.empty() ? UNKNOWN : stack.back();
}

int axisOf(const Expression& e)
{
    const char* name = firstName(e);
    return std::strcmp(name, "Y") == 0 ? 1 : std::strcmp(name, "Z") == 0 ? 2 : 0;
}

std::string number(float v)
{
    std::ostringstream text;
    text << v;
    return text.str();
}

class SizeFollower {
public:
    explicit SizeFollower(const Grammar& grammar) : grammar(grammar)
    {
        changesInPlace.assign(ruleCountOf(grammar), false);
        forEachList(grammar, [&](const GrammarRule& rule, int l, const ActionList& list) {
            const int r = static_cast<int>(&rule - grammar.rules);
            if (l == 0)
                rulesOf[rule.predecessor].push_back(r);
            for (int i = 0; i < actionCountOf(list); ++i) {
                const int id = list.actions[i].ID;
                if (id == OP_SIZE || id == OP_EXTRUDE || id == OP_POP || id == OP_RX || id == OP_RY || id == OP_RZ)
                    changesInPlace[r] = true;
            }
        });
    }

    std::vector<GrammarWarning> run()
    {
        make(AXIOM_SYMBOL, Scope{{LOT_SIZE[0], LOT_SIZE[1], LOT_SIZE[2]}, {0, 0, 0}});
        while (!work.empty()) {
            const auto [symbol, scope] = work.back();
            work.pop_back();
            rewrite(symbol, scope);
        }
        return std::move(warnings);
    }

private:
    const Grammar& grammar;
    std::map<std::string, std::vector<int>> rulesOf;   // rules by predecessor, in file order
    std::vector<bool> changesInPlace;                 // later rules of its symbol see a changed shape
    std::map<std::string, std::set<std::string>> seen;  // scope keys made per symbol
    std::vector<std::pair<std::string, Scope>> work;   // scopes made and not yet followed
    std::set<const Action*> warned;
    std::vector<GrammarWarning> warnings;

    void make(const std::string& symbol, const Scope& scope)
    {
        if (symbol.empty() || symbol == NOTHING_SYMBOL)
            return;
        std::set<std::string>& keys = seen[symbol];
        if (keys.size() < SCOPES_PER_SYMBOL && keys.insert(scope.key()).second)
            work.emplace_back(symbol, scope);
    }

    // Every rule that applies to the shape, as the engine applies them in
    // turn. A requirement that cannot be told leaves its rule unfollowed; a
    // rule that may change the shape in place leaves the later ones so.
    void rewrite(const std::string& symbol, const Scope& scope)
    {
        const auto found = rulesOf.find(symbol);
        if (found == rulesOf.end())
            return;
        for (int r : found->second) {
            const GrammarRule& rule = grammar.rules[r];
            const float holds = rule.requirement.count > 0 ? valueOf(rule.requirement, scope) : 1.0f;
            if (known(holds) && holds > 0.0f) {
                const ActionListSet& set = *rule.actionLists;
                const int alternatives = set.lists[0].probability > 0.0f ? set.listCount : 1;
                for (int l = 0; l < alternatives && l < MAX_ALTERNATIVES; ++l)
                    follow(rule, set.lists[l], scope);
            }
            if (changesInPlace[r] && !(known(holds) && !(holds > 0.0f)))
                return;
        }
    }

    // The actions of one alternative, with the shape as they change it and the
    // scope variables as expressions read them.
    void follow(const GrammarRule& rule, const ActionList& list, const Scope& start)
    {
        Scope comp = start, variables = start;
        std::vector<Scope> saved;
        for (int i = 0; i < actionCountOf(list); ++i) {
            const Action& a = list.actions[i];
            switch (a.ID) {
            case OP_SIZE: {
                Scope c = comp;
                for (int k = 0; k < 3; ++k) {
                    const float v = valueOf(param(a, k), variables);
                    c.size[k] = isRelative(param(a, k)) ? c.size[k] * v : v;
                }
                std::copy(c.size, c.size + 3, variables.size);
                if (a.NumRep > 0)
                    make(successor(a, 0), c);
                else
                    comp = c;
                break;
            }
            case OP_EXTRUDE: {
                Scope c = comp;
                const float v = valueOf(param(a, 0), variables);
                c.size[1] = isRelative(param(a, 0)) ? c.size[1] * v : (v > 0.0f ? v : 0.0f);
                variables.size[1] = c.size[1];
                if (a.NumRep > 0)
                    make(successor(a, 0), c);
                else
                    comp = c;
                break;
            }
            case OP_SUBDIV:
                split(rule, a, comp, variables);
                break;
            case OP_REPEAT:
            case OP_REPEAT_FIT:
                tiles(a, comp, variables);
                break;
            case OP_COMP:
                faces(a, comp);
                break;
            case OP_ROOF:
                if (roofTypeNamed(firstName(param(a, 0))) >= 0) {
                    // Its box is widened by the overhang; its height is not followed.
                    const float overhang = a.NumParams > 2 ? valueOf(param(a, 2), variables) : 0.0f;
                    Scope roof = comp;
                    roof.size[0] = comp.size[0] + 2 * overhang;
                    roof.size[1] = UNKNOWN;
                    roof.size[2] = comp.size[2] + 2 * overhang;
                    make(a.NumRep > 0 ? successor(a, 0) : FINISHED_SYMBOL, roof);
                }
                break;
            case OP_REPLACE:
                make(firstName(param(a, 0)), comp);
                break;
            case OP_PUSH:
                saved.push_back(comp);
                break;
            case OP_POP:
                if (saved.empty())
                    return;  // what it restores is not known here
                comp = variables = saved.back();
                saved.pop_back();
                break;
            case OP_RX:
            case OP_RY:
            case OP_RZ:
                comp.rotation[a.ID - OP_RX] += valueOf(param(a, 0), variables);
                break;
            case OP_ROTATE:  // the angles of a composed turn are not followed
                std::fill(comp.rotation, comp.rotation + 3, UNKNOWN);
                break;
            }
        }
    }

    // Subdiv as the engine splits: see engine/operations.cpp.
    void split(const GrammarRule& rule, const Action& a, const Scope& comp, const Scope& variables)
    {
        const int n = a.NumParams < MAX_PARAMS ? a.NumParams : MAX_PARAMS;
        const int axis = axisOf(param(a, 0));
        float value[MAX_PARAMS];
        float absolute = 0, relative = 0;
        bool fixed = known(comp.size[axis]), anyRelative = false;
        for (int j = 1; j < n; ++j) {
            const bool isRelativePart = isRelative(param(a, j));
            const float v = isRelativePart ? param(a, j).tokens[0].value : valueOf(param(a, j), variables);
            value[j] = known(v) && !(v > 0.0f) ? 0.0f : v;
            fixed = fixed && known(v);
            (isRelativePart ? relative : absolute) += value[j];
            anyRelative = anyRelative || isRelativePart;
        }
        const float extent = comp.size[axis];
        const float room = extent > 0.0f ? extent : 0.0f;
        const bool overfull = fixed && absolute > room;
        if (overfull && absolute > room * (1.0f + ROUNDING) && warned.insert(&a).second)
            warnings.push_back(GrammarWarning{
                WarningKind::OverfullSplit, a.at,
                "Subdiv's fixed parts add up to " + number(absolute) + ", more than the " + number(extent) +
                    " that '" + rule.predecessor + "' has along " + "XYZ"[axis] + ": they are scaled down to fit" +
                    (anyRelative ? ", and the relative parts get nothing" : ""),
                ""});
        for (int j = 1; j < n; ++j) {
            Scope part = comp;
            if (!fixed)
                part.size[axis] = UNKNOWN;
            else if (!isRelative(param(a, j)))
                part.size[axis] = overfull ? value[j] * (room / absolute) : value[j];
            else
                part.size[axis] = relative != 0.0f && !overfull ? (room - absolute) * value[j] / relative : 0.0f;
            make(successor(a, j - 1), part);
        }
    }

    // Repeat and RepeatFit: the tiles' sizes along the axis.
    void tiles(const Action& a, const Scope& comp, const Scope& variables)
    {
        const int axis = axisOf(param(a, 0));
        const float t = valueOf(param(a, 1), variables), extent = comp.size[axis];
        Scope tile = comp;
        if (!known(t) || !known(extent)) {
            tile.size[axis] = UNKNOWN;
            make(successor(a, 0), tile);
            return;
        }
        if (!(t > 0.0f) || (a.ID == OP_REPEAT_FIT && !(extent > 0.0f)))
            return;
        if (a.ID == OP_REPEAT_FIT) {
            tile.size[axis] = extent / std::fmax(1.0f, std::floor(extent / t + 1e-4f));
            make(successor(a, 0), tile);
            return;
        }
        const float count = std::ceil(extent / t);
        if (!(count >= 1.0f))
            return;
        // The last tile takes the remainder, which is a whole tile, give or
        // take rounding, when the tiles fit.
        const float last = extent - t * (count - 1.0f);
        if (count > 1.0f || std::fabs(last - t) <= ROUNDING * t) {
            tile.size[axis] = t;
            make(successor(a, 0), tile);
        }
        if (std::fabs(last - t) > ROUNDING * t) {
            tile.size[axis] = last;
            make(successor(a, 0), tile);
        }
    }

    // Comp: each face's size, and its turn where the quarter turn adds to
    // the box's angles (always about x, and about y for a box not turned
    // about x).
    void faces(const Action& a, const Scope& comp)
    {
        auto face = [&](int f, const std::string& name) {
            const float sx = comp.size[0], sy = comp.size[1], sz = comp.size[2];
            Scope s = comp;
            const float sizes[FACE_COUNT][3] = {{sx, sy, 0}, {sx, sy, 0}, {sz, sy, 0},
                                                {sz, sy, 0}, {sx, sz, 0}, {sx, sz, 0}};
            const float turns[FACE_COUNT] = {0, 180, 90, -90, -90, 90};
            std::copy(sizes[f], sizes[f] + 3, s.size);
            const int about = f >= FACE_TOP ? 0 : 1;
            if (about == 0 || turns[f] == 0.0f || comp.rotation[0] == 0.0f)
                s.rotation[about] += turns[f];
            else
                s.rotation[0] = s.rotation[1] = s.rotation[2] = UNKNOWN;
            make(name, s);
        };
        const Expression& first = param(a, 0);
        if (first.count > 0 && first.tokens[0].kind == FaceChoice) {
            ChosenFace chosen[FACE_COUNT];
            for (int f = 0, count = chooseFaces(a, chosen); f < count; ++f)
                face(chosen[f].face, successor(a, chosen[f].name));
        } else if (std::strcmp(firstName(first), "sidefaces") == 0) {
            for (int f : {FACE_FRONT, FACE_BACK, FACE_RIGHT, FACE_LEFT})
                face(f, successor(a, 0));
            face(FACE_TOP, FINISHED_SYMBOL);
        }
    }
};

}  // namespace

std::vector<GrammarWarning> overfullSplitWarnings(const Grammar& grammar)
{
    return SizeFollower(grammar).run();
}

float constantValue(const Expression& e)
{
    const Scope nothingKnown = {{UNKNOWN, UNKNOWN, UNKNOWN}, {UNKNOWN, UNKNOWN, UNKNOWN}};
    return valueOf(e, nothingKnown);
}
