#include "engine/lot_carry.h"

#include "engine/scope_table.h"
#include "grammar/made_symbols.h"
#include "grammar/walk.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::set<std::string>;

std::string nameOf(const char* field, int size)
{
    return std::string(field, strnlen(field, size));
}

// A grammar variable, as Assign writes it and expressions read it. The
// scope's own keys are not: every rewrite publishes them afresh. Scope.index
// and Scope.count are published only for a grammar that never assigns them,
// so one that does keeps them as its own variables, carried like any other.
bool isGrammarVariable(const std::string& name)
{
    const int key = ScopeTable::keyOf(name);
    return key == ScopeTable::KEY_COUNT || key == ScopeTable::INDEX || key == ScopeTable::COUNT;
}

std::string assignedName(const Action& action)
{
    return action.NumParams > 0 ? nameOf(firstName(action.params[0]), NAME_SIZE) : "";
}

// Calls visit(expression) for every expression the engine evaluates when
// the action runs, the parameters of rand calls inside them included.
template <typename Visit>
void forEachRead(const Expression& e, Visit visit)
{
    visit(e);
    for (int i = 0; i < e.count; ++i)
        if (const OperationCall* call = e.tokens[i].call)
            for (int p = 0; p < call->NumParams; ++p)
                forEachRead(call->params[p], visit);
}

template <typename Visit>
void forEachRead(const Action& action, Visit visit)
{
    for (int p = 0; p < action.NumParams && p < MAX_PARAMS; ++p)
        if (!isWordParameter(action.ID, p))
            forEachRead(action.params[p], visit);
    for (const std::vector<Expression>& arguments : action.arguments)
        for (const Expression& argument : arguments)
            forEachRead(argument, visit);
}

struct ListShape {
    int lowest = 0;  // the fewest saved scopes below the list's start it reaches ("]" before "[")
    int end = 0;     // saved scopes at its end, counted from its start
    SourcePos firstPop{};
    SourcePos leftSaved{};  // the first "[" that the list does not restore; line 0 if none
};

ListShape shapeOf(const ActionList& list)
{
    ListShape shape;
    int depth = 0;
    std::vector<SourcePos> open;  // the pushes not yet restored
    for (int a = 0; a < actionCountOf(list); ++a) {
        const Action& action = list.actions[a];
        if (action.ID == OP_PUSH) {
            ++depth;
            open.push_back(action.at);
        } else if (action.ID == OP_POP) {
            if (shape.firstPop.line == 0)
                shape.firstPop = action.at;
            if (--depth < shape.lowest)
                shape.lowest = depth;
            if (!open.empty())
                open.pop_back();
        }
    }
    shape.end = depth;
    if (!open.empty())
        shape.leftSaved = open.front();
    return shape;
}

// A "]" can reach past the scopes saved since its own list began (a lot may
// then get one an earlier lot saved), or may meet a scope that some list
// left saved, which outlives the lot. Scopes left saved that nothing
// restores still fill the stack, whose limit a later lot's "[" meets.
LotCarry stackCarry(const Grammar& grammar)
{
    LotCarry carry;
    SourcePos anyPop{}, popBelow{}, leftSaved{};
    bool leaves = false;
    forEachList(grammar, [&](const GrammarRule&, int, const ActionList& list) {
        const ListShape shape = shapeOf(list);
        leaves = leaves || shape.end > shape.lowest;
        if (anyPop.line == 0 && shape.firstPop.line != 0)
            anyPop = shape.firstPop;
        if (popBelow.line == 0 && shape.lowest < 0)
            popBelow = shape.firstPop;
        if (leftSaved.line == 0 && shape.leftSaved.line != 0)
            leftSaved = shape.leftSaved;
    });
    const SourcePos at = popBelow.line != 0 ? popBelow : leaves ? anyPop : SourcePos{};
    if (at.line != 0) {
        carry.kind = LotCarry::SCOPE_STACK;
        carry.at = at;
    } else if (leftSaved.line != 0) {
        carry.kind = LotCarry::SCOPES_LEFT;
        carry.at = leftSaved;
    }
    return carry;
}

// Which variables are surely assigned in the lot when a shape of each
// symbol is rewritten: the axiom "lot" starts with none; a shape made by a
// list starts with what its maker started with and what the whole list
// assigned (the list runs to its end before the shapes it made are
// rewritten). No entry: nothing makes the symbol, its rules never run.
// A "]" that restores a scope its own list saved gives the shape back its
// own symbol; one that reaches further makes the stack carry, which is
// reported anyway.
std::map<std::string, Names> assignedOnEntry(const Grammar& grammar)
{
    struct Edge {
        std::string from, to;
        Names assigns;  // by the whole list
    };
    std::vector<Edge> edges;
    forEachList(grammar, [&](const GrammarRule& rule, int, const ActionList& list) {
        Names assigns;
        std::vector<std::string> made;
        for (int a = 0; a < actionCountOf(list); ++a) {
            const Action& action = list.actions[a];
            if (action.ID == OP_ASSIGN)
                assigns.insert(assignedName(action));
            for (const MadeSymbol& symbol : madeSymbols(action))
                made.push_back(symbol.name);
        }
        for (const std::string& symbol : made)
            edges.push_back(Edge{nameOf(rule.predecessor, NAME_SIZE), symbol, assigns});
    });

    std::map<std::string, Names> entry{{AXIOM_SYMBOL, {}}};
    // Each round can only shrink a set, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Edge& edge : edges) {
            const auto from = entry.find(edge.from);
            if (from == entry.end() || edge.to == AXIOM_SYMBOL)
                continue;
            Names reaching = from->second;
            reaching.insert(edge.assigns.begin(), edge.assigns.end());
            const auto to = entry.find(edge.to);
            if (to == entry.end()) {
                entry.emplace(edge.to, reaching);
                changed = true;
                continue;
            }
            Names both;
            for (const std::string& name : to->second)
                if (reaching.count(name))
                    both.insert(name);
            if (both.size() != to->second.size()) {
                to->second = both;
                changed = true;
            }
        }
    }
    return entry;
}

LotCarry variableCarry(const Grammar& grammar)
{
    LotCarry carry;
    Names assignedAnywhere;
    forEachAction(grammar, [&](const GrammarRule&, const Action& action) {
        if (action.ID == OP_ASSIGN && isGrammarVariable(assignedName(action)))
            assignedAnywhere.insert(assignedName(action));
    });
    if (assignedAnywhere.empty())
        return carry;

    const std::map<std::string, Names> entry = assignedOnEntry(grammar);
    // The first read, in file order, of a variable some lot may not have assigned yet.
    auto check = [&](const Expression& e, const Names& assigned) {
        for (int i = 0; i < e.count && !carry; ++i) {
            const ExprToken& token = e.tokens[i];
            if (token.op != 0 || token.kind != Variable)
                continue;
            const std::string name = nameOf(token.name, NAME_SIZE);
            if (assignedAnywhere.count(name) && !assigned.count(name)) {
                carry.kind = LotCarry::VARIABLE;
                carry.variable = name;
                carry.at = e.at;
            }
        }
    };
    forEachList(grammar, [&](const GrammarRule& rule, int l, const ActionList& list) {
        const auto start = entry.find(nameOf(rule.predecessor, NAME_SIZE));
        if (start == entry.end() || carry)
            return;
        if (l == 0)
            forEachRead(rule.requirement, [&](const Expression& e) { check(e, start->second); });
        Names assigned = start->second;
        for (int a = 0; a < actionCountOf(list); ++a) {
            const Action& action = list.actions[a];
            forEachRead(action, [&](const Expression& e) { check(e, assigned); });
            if (action.ID == OP_ASSIGN)
                assigned.insert(assignedName(action));
        }
    });
    return carry;
}

}  // namespace

std::string LotCarry::reason() const
{
    switch (kind) {
    case VARIABLE: return "a lot may read '" + variable + "' before it assigns it";
    case SCOPE_STACK: return "a lot may restore a scope that an earlier lot saved";
    case SCOPES_LEFT: return "a lot may leave scopes saved, so the room left on the scope stack depends on the lots before it";
    case NOTHING: break;
    }
    return "";
}

LotCarry lotCarry(const Grammar& grammar)
{
    const LotCarry variable = variableCarry(grammar);
    return variable ? variable : stackCarry(grammar);
}
