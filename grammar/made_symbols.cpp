/*
 * Answers madeSymbols by sending an action's operation id through a compile-time table with one
 * function per id, each feeding a Made collector. Made takes successor names, a word parameter or
 * a symbol the engine names itself. It drops empty names and, where asked, "empty", and keeps each
 * name once in first-written order with its first position. The static_assert stops the build if
 * any id lacks a row.
 */
#include "grammar/made_symbols.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a reference to the action, so it must not outlive it.
class Made {
public:
    explicit Made(const Action& action) : action(action) {}

    // Successor k as written; past the names between the braces, nothing.
    void successor(int k, bool unlessNothing)
    {
        // Any index outside the written braces or the successor capacity adds nothing.
        if (k < 0 || k >= action.NumRep || k >= MAX_SUCCESSORS)
            return;
        // strnlen bounds the read, so a name that fills its whole array without a terminator still
        // gives a bounded string.
        add(std::string(action.successors[k], strnlen(action.successors[k], SUCCESSOR_SIZE)),
            action.successorAt[k], unlessNothing);
    }

    void word(const Expression& expression, bool unlessNothing)
    {
        // An empty expression yields "", which add then drops.
        const char* name = firstName(expression);
        add(std::string(name, strnlen(name, NAME_SIZE)), expression.at, unlessNothing);
    }

    void named(const char* name) { add(name, action.at, false); }

    std::vector<MadeSymbol> symbols;

private:
    // A shape named "" matches no rule, and one the operation skips as
    // "empty" is never made.
    void add(const std::string& name, SourcePos at, bool unlessNothing)
    {
        if (name.empty() || (unlessNothing && name == NOTHING_SYMBOL))
            return;
        // The linear search keeps only the first occurrence of each name, along with its position.
        if (std::none_of(symbols.begin(), symbols.end(), [&](const MadeSymbol& s) { return s.name == name; }))
            symbols.push_back(MadeSymbol{name, at});
    }

    const Action& action;
};

const Expression& param(const Action& action, int k)
{
    // A parameter that was not written reads as this shared empty expression, whose firstName is
    // "".
    static const Expression empty = {};
    return k < action.NumParams && k < MAX_PARAMS ? action.params[k] : empty;
}

void byComp(const Action& action, Made& made)
{
    ChosenFace faces[FACE_COUNT];
    const int count = choosesFaces(action) ? chooseFaces(action, faces) : 0;
    // With "side: a b c d" the four side faces take successors 0 to 3; with "side: w" all four
    // take successor 0, which is added once.
    for (int f = 0; f < count; ++f)
        made.successor(faces[f].name, true);
    // Comp(sidefaces) with no face choice makes shapes of successor 0, even one named "empty",
    // plus a top named FINISHED_SYMBOL.
    if (!choosesFaces(action) && std::strncmp(firstName(param(action, 0)), "sidefaces", NAME_SIZE) == 0) {
        made.successor(0, false);
        made.named(FINISHED_SYMBOL);
    }
}

void bySubdiv(const Action& action, Made& made)
{
    // The first parameter is the axis, so N parameters give N-1 parts: Subdiv(X, 1^, 4) gives
    // successors 0 and 1. With no parameters parts is -1 and the loop does not run.
    const int parts = (action.NumParams < MAX_PARAMS ? action.NumParams : MAX_PARAMS) - 1;
    for (int j = 0; j < parts; ++j)
        made.successor(j, true);
}

// Size and Extrude with a successor, Repeat and RepeatFit push shapes of their one
// successor whatever it is called.
void byFirstSuccessor(const Action&, Made& made) { made.successor(0, false); }

void byRoof(const Action& action, Made& made)
{
    // A roof type not in the table makes nothing.
    if (roofTypeNamed(firstName(param(action, 0))) < 0)
        return;
    // With braces the roof shape takes successor 0 unless that is "empty"; without braces it is
    // FINISHED_SYMBOL.
    if (action.NumRep > 0)
        made.successor(0, true);
    else
        made.named(FINISHED_SYMBOL);
}

// The new symbol is Replace's first parameter, not a successor between braces.
void byReplace(const Action& action, Made& made) { made.word(param(action, 0), true); }

void byTexture(const Action&, Made& made) { made.named(TEXTURED_SYMBOL); }

// Without a name Model does nothing.
void byModel(const Action& action, Made& made)
{
    if (action.NumParams > 0 && firstName(action.params[0])[0] != '\0')
        made.named(TEXTURED_SYMBOL);
}

void inPlace(const Action&, Made&) {}

using MadeBy = void (*)(const Action&, Made&);

struct MadeTable {
    // Rows start null, so complete() can find any id that is left unset.
    MadeBy by[OPERATION_COUNT] = {};

    constexpr bool complete() const
    {
        for (MadeBy f : by)
            if (!f)
                return false;
        return true;
    }
};

// A row for every operation id, as the engine's handler table has.
constexpr MadeTable madeTable = [] {
    // Filled inside a constexpr lambda, so the static_assert below checks the finished table at
    // compile time.
    MadeTable table;
    table.by[OP_COMP] = byComp;
    table.by[OP_SUBDIV] = bySubdiv;
    table.by[OP_SIZE] = byFirstSuccessor;
    table.by[OP_RAND] = inPlace;
    table.by[OP_REPLACE] = byReplace;
    table.by[OP_TEXTURE] = byTexture;
    table.by[OP_REPEAT] = byFirstSuccessor;
    table.by[OP_PUSH] = inPlace;
    table.by[OP_POP] = inPlace;
    table.by[OP_TRANSLATE] = inPlace;
    table.by[OP_RX] = inPlace;
    table.by[OP_RY] = inPlace;
    table.by[OP_RZ] = inPlace;
    table.by[OP_MODEL] = byModel;
    table.by[OP_ASSIGN] = inPlace;
    table.by[OP_REPEAT_FIT] = byFirstSuccessor;
    table.by[OP_ROOF] = byRoof;
    table.by[OP_ROTATE] = inPlace;
    table.by[OP_EXTRUDE] = byFirstSuccessor;
    return table;
}();
static_assert(madeTable.complete(), "every operation id says what it makes");

}  // namespace

bool choosesFaces(const OperationCall& call)
{
    // Only a FaceChoice as the first token of the first parameter counts; count and tokens are
    // both checked before that token is read.
    return call.ID == OP_COMP && call.NumParams > 0 && call.params[0].count > 0 && !call.params[0].tokens.empty() &&
           call.params[0].tokens[0].kind == FaceChoice;
}

std::vector<MadeSymbol> madeSymbols(const Action& action)
{
    Made made(action);
    // An id outside 0 to OPERATION_COUNT-1 makes nothing instead of indexing past the table.
    if (action.ID >= 0 && action.ID < OPERATION_COUNT)
        madeTable.by[action.ID](action, made);
    return std::move(made.symbols);
}
