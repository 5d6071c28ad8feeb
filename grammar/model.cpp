/*
 * Defines the process-wide grammar and the constant tables of math functions, face selectors, roof
 * types, operation keywords and Lot variables, with lookups that search them by name and return an
 * index, a pointer, or -1 or null. chooseFaces turns Comp's leading face selectors into faces and
 * successor indices. buildsOnFootprints scans requirements and action parameters, going down into
 * call tokens. The release functions go down from rule to expression, freeing owned call copies
 * and the action-list set and leaving each record empty.
 */
#include "grammar/model.h"

#include "grammar/walk.h"

#include "grammar/attribute_sites.h"

#include <cstring>

Grammar loadedGrammar = {};
int attributeCount = 0;

// Rows must follow the MathFunction enum's order, because the table is indexed by it.
const MathFunctionInfo MATH_FUNCTIONS[MATH_FUNCTION_COUNT] = {
    {"sqrt", 1, 1}, {"sin", 1, 1},   {"cos", 1, 1},  {"tan", 1, 1},  {"abs", 1, 1},  {"min", 2, 2},
    {"max", 2, 2},  {"floor", 1, 1}, {"ceil", 1, 1}, {"pow", 2, 2},  {"atan", 1, 1}, {"atan2", 2, 2},
    {"asin", 1, 1}, {"acos", 1, 1},  {"log", 1, 1},  {"exp", 1, 1},  {"noise", 3, 1},
    {"occluded", 0, 0},
};

// The order of faces in each row decides the order Comp makes them in, and so which name index
// each one gets.
const FaceSelector FACE_SELECTORS[FACE_SELECTOR_COUNT] = {
    {"front", 1, {FACE_FRONT}},
    {"back", 1, {FACE_BACK}},
    {"left", 1, {FACE_LEFT}},
    {"right", 1, {FACE_RIGHT}},
    {"top", 1, {FACE_TOP}},
    {"bottom", 1, {FACE_BOTTOM}},
    {"side", 4, {FACE_FRONT, FACE_BACK, FACE_RIGHT, FACE_LEFT}},
    {"all", 6, {FACE_FRONT, FACE_BACK, FACE_RIGHT, FACE_LEFT, FACE_TOP, FACE_BOTTOM}},
};

const FaceSelector* faceSelectorNamed(const char* name)
{
    for (const FaceSelector& selector : FACE_SELECTORS)
        if (std::strcmp(selector.name, name) == 0)
            return &selector;
    return nullptr;
}

int chooseFaces(const OperationCall& comp, ChosenFace faces[FACE_COUNT])
{
    // Marks faces already given out, so that overlapping selectors never make the same face twice.
    bool taken[FACE_COUNT] = {};
    int count = 0, next = 0;  // next: the first name of this choice
    for (int p = 0; p < comp.NumParams && p < MAX_PARAMS; ++p) {
        const Expression& choice = comp.params[p];
        // Face choices lead the parameter list; the first parameter that is not one ends the scan.
        if (choice.count == 0 || choice.tokens[0].kind != FaceChoice)
            break;
        const FaceSelector* selector = faceSelectorNamed(choice.tokens[0].name);
        // The token's value holds how many successor names this selector takes.
        const int names = static_cast<int>(choice.tokens[0].value);
        // A selector word not in the table adds no faces, but next still moves past its names.
        for (int f = 0; selector && f < selector->count; ++f) {
            // "top: t" then "side: a b c d": top gets name 0 and next becomes 1; the side faces
            // then get names 1 to 4. With a single name, every face of the selector shares it. A
            // face whose name index reaches MAX_SUCCESSORS is dropped.
            const int face = selector->faces[f], name = next + (names > 1 ? f : 0);
            if (!taken[face] && name < MAX_SUCCESSORS) {
                taken[face] = true;
                faces[count++] = ChosenFace{face, name, p};
            }
        }
        next += names;
    }
    return count;
}

// "flat" must stay at index FLAT_ROOF_TYPE.
const char* const ROOF_TYPES[ROOF_TYPE_COUNT] = {"gable", "hip", "shed", "pyramid", "flat"};

int roofTypeNamed(const char* name)
{
    for (int t = 0; t < ROOF_TYPE_COUNT; ++t)
        if (std::strcmp(ROOF_TYPES[t], name) == 0)
            return t;
    return -1;
}

int mathFunctionNamed(const char* name)
{
    for (int f = 0; f < MATH_FUNCTION_COUNT; ++f)
        if (std::strcmp(MATH_FUNCTIONS[f].name, name) == 0)
            return f;
    return -1;
}

// Indexed by OperationId, so the order must match the enum.
const char* const OPERATION_KEYWORDS[OPERATION_COUNT] = {
    "Comp", "Subdiv", "Size", "rand", "Replace", "Texture", "Repeat", "[",
    "]", "Translate", "RX", "RY", "RZ", "Model", "Assign", "RepeatFit", "Roof",
    "Rotate", "Extrude",
};

const char* const LOT_VARIABLES[LOT_VARIABLE_COUNT] = {"Lot.height", "Lot.levels", "Lot.minHeight", "Lot.area",
                                                       "Lot.index"};

static bool readsLot(const Expression& expression)
{
    // The loop stops at whichever is smaller, count or the vector's size.
    for (int i = 0; i < expression.count && i < static_cast<int>(expression.tokens.size()); ++i) {
        const ExprToken& token = expression.tokens[i];
        // kind is meaningful only for operands, so op is tested first.
        if (token.op == 0 && token.kind == Variable && lotVariableNamed(token.name) >= 0)
            return true;
        // A call token owns parameters of its own, which are searched recursively.
        if (const OperationCall* call = token.call)
            for (int p = 0; p < call->NumParams && p < MAX_PARAMS; ++p)
                if (readsLot(call->params[p]))
                    return true;
    }
    return false;
}

bool buildsOnFootprints(const Grammar& grammar)
{
    bool found = false;
    for (int r = 0; r < ruleCountOf(grammar); ++r)
        found = found || readsLot(grammar.rules[r].requirement);
    forEachAction(grammar, [&](const GrammarRule&, const Action& action) {
        // Any Extrude counts, whether or not it reads a Lot variable.
        found = found || action.ID == OP_EXTRUDE;
        for (int p = 0; p < action.NumParams && p < MAX_PARAMS; ++p)
            found = found || readsLot(action.params[p]);
    });
    return found;
}

int lotVariableNamed(const char* name)
{
    // The prefix test turns away most names before the table is searched.
    if (std::strncmp(name, "Lot.", 4) != 0)
        return -1;
    for (int v = 0; v < LOT_VARIABLE_COUNT; ++v)
        if (std::strcmp(LOT_VARIABLES[v], name) == 0)
            return v;
    return -1;
}

bool isRelative(const Expression& expression)
{
    return expression.count == 1 && expression.tokens[0].op == 0
        && expression.tokens[0].kind == RelativeNumber;
}

const char* firstName(const Expression& expression)
{
    return expression.count > 0 ? expression.tokens[0].name : "";
}

bool isWordParameter(int id, int p)
{
    // Comp, Replace, Texture and Model read every parameter as a word; the others listed read only
    // their first.
    switch (id) {
    case OP_COMP:
    case OP_REPLACE:
    case OP_TEXTURE:
    case OP_MODEL: return true;
    case OP_SUBDIV:
    case OP_REPEAT:
    case OP_REPEAT_FIT:
    case OP_ROOF:
    case OP_ROTATE:
    case OP_ASSIGN: return p == 0;
    default: return false;
    }
}

void releaseExpression(Expression& expression)
{
    for (int i = 0; i < expression.count; ++i) {
        ExprToken& token = expression.tokens[i];
        // A call token owns a heap OperationCall; its parameters are released first, then it is
        // deleted and the pointer nulled, so a second release does nothing.
        if (token.call) {
            releaseCall(*token.call);
            delete token.call;
            token.call = nullptr;
        }
    }
    expression.count = 0;
    expression.tokens.clear();
}

void releaseCall(OperationCall& call)
{
    // Only the NumParams written parameters are released; the rest are expected to be empty
    // already.
    for (int i = 0; i < call.NumParams; ++i)
        releaseExpression(call.params[i]);
    call.NumParams = 0;
}

void releaseAction(Action& action)
{
    // All MAX_SUCCESSORS argument lists are cleared, not only the first NumRep.
    for (std::vector<Expression>& arguments : action.arguments) {
        for (Expression& argument : arguments)
            releaseExpression(argument);
        arguments.clear();
    }
    // An Action is an OperationCall, so its parameters are released as one.
    releaseCall(action);
}

void releaseActionList(ActionList& list)
{
    for (int a = 0; a < list.actionCount; ++a)
        releaseAction(list.actions[a]);
    list.actionCount = 0;
    list.actions.clear();
}

void releaseActionListSet(ActionListSet& set)
{
    // The lists array has a fixed size; only listCount entries are released, and releaseRule
    // deletes the set itself.
    for (int l = 0; l < set.listCount; ++l)
        releaseActionList(set.lists[l]);
    set.listCount = 0;
}

void releaseRule(GrammarRule& rule)
{
    releaseExpression(rule.requirement);
    // A rule may have no action lists; nulling the pointer after deleting makes a second release
    // harmless.
    if (rule.actionLists) {
        releaseActionListSet(*rule.actionLists);
        delete rule.actionLists;
        rule.actionLists = nullptr;
    }
    rule.parameters.clear();
}
