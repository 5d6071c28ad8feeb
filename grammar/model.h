// The loaded shape grammar as plain records with fixed capacities.
//
// The parser builds these records, loading installs them as `loadedGrammar`,
// and the derivation, the listing and the shader generator read them in
// place. Every capacity below is a limit a grammar author can reach; the
// parser rejects a file that exceeds one with a one-line message.
#pragma once

#include <string>
#include <vector>

// Capacities. Each is a limit of the file format users write against, set
// well past what a building grammar needs. The tokens of an expression and
// the actions of an alternative are held in vectors of what is written, so
// that the large ones cost only where they are used.
constexpr int MAX_RULES = 1000;        // rules per grammar
constexpr int MAX_ALTERNATIVES = 20;   // alternatives (action lists) per rule
constexpr int MAX_ACTIONS = 50;        // actions per alternative
constexpr int MAX_PARAMS = 20;         // parameters per operation call
constexpr int MAX_TOKENS = 100;        // postfix tokens per expression
constexpr int MAX_SUCCESSORS = 20;     // names between an action's braces
constexpr int NAME_SIZE = 64;          // predecessor and variable names: 63 chars + NUL
constexpr int SUCCESSOR_SIZE = 64;     // successor names: 63 chars + NUL
constexpr int OPERATION_COUNT = 19;    // operation ids 0 to 18

// Operation ids; the scanner's keyword table and the engine's handler table
// are indexed by these.
enum OperationId {
    OP_COMP = 0,       // "Comp"
    OP_SUBDIV = 1,     // "Subdiv"
    OP_SIZE = 2,       // "Size"
    OP_RAND = 3,       // "rand", a function inside expressions
    OP_REPLACE = 4,    // "Replace"
    OP_TEXTURE = 5,    // "Texture"
    OP_REPEAT = 6,     // "Repeat"
    OP_PUSH = 7,       // "["
    OP_POP = 8,        // "]"
    OP_TRANSLATE = 9,  // "Translate"
    OP_RX = 10,        // "RX"
    OP_RY = 11,        // "RY"
    OP_RZ = 12,        // "RZ"
    OP_MODEL = 13,     // "Model", no operation attached
    OP_ASSIGN = 14,    // "Assign"
    // Words that are operations only where an action stands and "(" follows;
    // anywhere else they are names, as they always were.
    OP_REPEAT_FIT = 15,  // "RepeatFit"
    OP_ROOF = 16,        // "Roof"
    OP_ROTATE = 17,      // "Rotate": about the scope's own axis, through its origin corner
    OP_EXTRUDE = 18      // "Extrude"
};

// The keyword of each operation id, as a grammar writes it.
extern const char* const OPERATION_KEYWORDS[OPERATION_COUNT];

// The faces of a scope that Comp can name, in the order it makes them; a
// selector names one face or several. The frames are those of sidefaces: a
// face's own x runs along it and its z points outward.
enum Face { FACE_FRONT, FACE_BACK, FACE_RIGHT, FACE_LEFT, FACE_TOP, FACE_BOTTOM, FACE_COUNT };
struct FaceSelector {
    const char* name;
    int count;               // faces it names
    int faces[FACE_COUNT];   // which, in the order they are made
};
constexpr int FACE_SELECTOR_COUNT = 8;
extern const FaceSelector FACE_SELECTORS[FACE_SELECTOR_COUNT];
const FaceSelector* faceSelectorNamed(const char* name);  // null for other words

struct OperationCall;

// A face that Comp(face: name, ...) makes: the face, the index of its name
// among the action's successors, and the parameter (the selector) that
// chose it. Each face goes to the first selector that names it; a later
// selector gets only the faces no earlier one took.
struct ChosenFace {
    int face;
    int name;
    int choice;
};
// The faces the action makes, in the order it makes them (the selectors'
// order, each selector's faces in its order); returns how many.
int chooseFaces(const OperationCall& comp, ChosenFace faces[FACE_COUNT]);

// Roof types of Roof(TYPE, ANGLE[, OVERHANG]); a component's shape is its
// type's index + 1 (0 is a box), but a flat roof's, which is a box of no height.
constexpr int ROOF_TYPE_COUNT = 5;
constexpr int FLAT_ROOF_TYPE = 4;
extern const char* const ROOF_TYPES[ROOF_TYPE_COUNT];  // "gable", "hip", "shed", "pyramid", "flat"
int roofTypeNamed(const char* name);  // its index, or -1

// A roof's angle is taken into 0 to ROOF_ANGLE_MAX degrees: at 90 a roof
// would stand endlessly high, and beyond it upside down. An angle outside is
// made at the nearer bound, one that is no number at 0.
constexpr float ROOF_ANGLE_MAX = 89.0f;
inline float roofAngle(float degrees)
{
    return degrees > 0.0f ? (degrees < ROOF_ANGLE_MAX ? degrees : ROOF_ANGLE_MAX) : 0.0f;
}

// What a lot says about itself, readable in expressions: a footprint's tags
// (0 where missing, and for grid lots), the lot's area seen from above and
// its number.
enum LotVariable { LOT_HEIGHT, LOT_LEVELS, LOT_MIN_HEIGHT, LOT_AREA, LOT_INDEX, LOT_VARIABLE_COUNT };
extern const char* const LOT_VARIABLES[LOT_VARIABLE_COUNT];  // "Lot.height" ... "Lot.index"
int lotVariableNamed(const char* name);  // its LotVariable, or -1

struct Grammar;
// Whether the grammar builds on a lot's footprint: it extrudes, or reads a
// Lot variable anywhere.
bool buildsOnFootprints(const Grammar& grammar);

enum OperandKind {
    RelativeNumber = 0,  // number written with a trailing "^"
    Number = 1,          // plain number
    Call = 2,            // operation keyword used as a function (only rand yields a value)
    Variable = 3,        // identifier: scope or grammar variable, or a word such as an axis
    FaceChoice = 4,      // Comp's "face: names": name the selector, value how many names it
                         // takes from the action's successors, in order; never evaluated
    Parameter = 5        // a parameter of the rule it is written in: value its place among
                         // them, name as written (a word parameter reads the name)
};

// A place in a grammar file: 1-based line and column, a column counting
// characters (a tab is one). Line 0 means the record was not read from a file.
struct SourcePos {
    int line;
    int column;
};

// Operator tokens beyond the binary arithmetic and comparisons (+ - * / > <
// = !): "and" and "or" of two truth values, the unary minus and "not", and a
// function applied to the values before it.
constexpr char OP_AND = '&';
constexpr char OP_OR = '|';
constexpr char OP_NEGATE = 'm';
constexpr char OP_NOT = 'n';
constexpr char OP_FUNCTION = 'f';

// Functions of expressions, written name(arguments); angles in degrees.
// noise's arguments after the first may be left out: the parser writes 0
// for them, so that every call carries its function's arity.
enum MathFunction { FN_SQRT, FN_SIN, FN_COS, FN_TAN, FN_ABS, FN_MIN, FN_MAX, FN_FLOOR, FN_CEIL, FN_POW,
                    FN_ATAN, FN_ATAN2, FN_ASIN, FN_ACOS, FN_LOG, FN_EXP, FN_NOISE, FN_OCCLUDED,
                    MATH_FUNCTION_COUNT };
constexpr int MAX_FUNCTION_ARITY = 3;
struct MathFunctionInfo {
    const char* name;
    int arity;   // the arguments evaluated, 0 to MAX_FUNCTION_ARITY
    int fewest;  // the fewest that may be written
};
extern const MathFunctionInfo MATH_FUNCTIONS[MATH_FUNCTION_COUNT];  // indexed by MathFunction

// The function called `name`, or -1.
int mathFunctionNamed(const char* name);

struct ExprToken {
    char op;               // 0 for an operand, else + - * / > < = ! or an OP_ code above
    int function;          // MathFunction; valid when op == OP_FUNCTION
    int kind;              // OperandKind; valid when op == 0
    float value;           // valid for RelativeNumber and Number
    char name[NAME_SIZE];  // valid for Variable
    OperationCall* call;   // owned; valid for Call, else null
};

struct Expression {
    std::vector<ExprToken> tokens;  // postfix order: both operands before their operator;
                                    // at least count of them
    int count;                      // 0 to MAX_TOKENS; 0 means empty
    SourcePos at;                  // where the expression's first operand is written
};

struct OperationCall {
    int ID;                        // OperationId
    Expression params[MAX_PARAMS]; // in written order
    int NumParams;                 // 0 to MAX_PARAMS
    int attributeIndex;            // attribute site; valid only when ID == OP_RAND
    bool normal;                   // randn(MEAN, SD): a normal draw; valid only when ID == OP_RAND
    SourcePos at;                  // the keyword
};

struct Action : OperationCall {
    char successors[MAX_SUCCESSORS][SUCCESSOR_SIZE];  // names between the braces
    int NumRep;                                       // 0 when written without braces
    SourcePos successorAt[MAX_SUCCESSORS];            // where each name is written
    std::vector<Expression> arguments[MAX_SUCCESSORS];  // successor k called as name(arguments):
                                                        // their values, in order; empty otherwise
};

struct ActionList {
    std::vector<Action> actions;  // at least actionCount of them
    int actionCount;    // 1 to MAX_ACTIONS
    float probability;  // cumulative over this and all earlier alternatives; 0 when unwritten
    SourcePos at;       // its written probability, else its first action
};

struct ActionListSet {
    ActionList lists[MAX_ALTERNATIVES];
    int listCount;       // 1 to MAX_ALTERNATIVES
    int attributeIndex;  // attribute site of the rule's choice; valid when lists[0].probability != 0
};

struct GrammarRule {
    char predecessor[NAME_SIZE];  // symbol rewritten; exact, case-sensitive match
    std::vector<std::string> parameters;  // name(parameters): their names, in order; empty without
    Expression requirement;       // count 0 when the rule has none
    ActionListSet* actionLists;   // owned; one set per rule (about a quarter megabyte)
    SourcePos at;                 // the predecessor name
};

struct Grammar {
    GrammarRule rules[MAX_RULES];  // in file order, which is the order rules are tried
    int ruleCount;                 // 0 to MAX_RULES
};

// The one grammar of the process: empty at start-up, replaced by each load.
extern Grammar loadedGrammar;

// True when the expression is exactly one RelativeNumber token.
bool isRelative(const Expression& expression);

// The name of the expression's first token: how operations read a word
// parameter (an axis, "sidefaces", a shape or texture name). Empty string for
// an empty expression.
const char* firstName(const Expression& expression);

// Whether parameter p of operation id is read as a word and never evaluated:
// names of axes, faces, shapes, images and variables, and everything given
// to Model.
bool isWordParameter(int id, int p);

// Release what a record owns (the OperationCall copies of Call tokens, and for
// a rule its ActionListSet). The record itself stays valid and empty.
void releaseExpression(Expression& expression);
void releaseCall(OperationCall& call);
void releaseAction(Action& action);  // its call and the arguments of its successors
void releaseActionList(ActionList& list);
void releaseActionListSet(ActionListSet& set);
void releaseRule(GrammarRule& rule);
