#include "gpu/shader_generator.h"

#include "grammar/made_symbols.h"
#include "grammar/walk.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

SymbolIdTable symbolIdTable;

void SymbolIdTable::clear()
{
    idOf.clear();
    nameOf.clear();
    lastId = -1;
}

const std::string& SymbolIdTable::name(int id) { return nameOf[id]; }

int symbolId(const std::string& name)
{
    if (name == NOTHING_SYMBOL)
        return -1;
    auto found = symbolIdTable.idOf.find(name);
    if (found != symbolIdTable.idOf.end())
        return found->second;
    int id = ++symbolIdTable.lastId;
    symbolIdTable.idOf[name] = id;
    symbolIdTable.nameOf[id] = name;
    return id;
}

namespace {

// The stream's default float formatting: whole values come out as integer
// literals, which GLSL converts to float wherever a float is expected.
std::string numberText(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

const char* scopeName(const char* name)
{
    static const char* const names[][2] = {
        {"Scope.px", "currPosition[0]"}, {"Scope.py", "currPosition[1]"},
        {"Scope.pz", "currPosition[2]"}, {"Scope.sx", "currSize[0]"},
        {"Scope.sy", "currSize[1]"},     {"Scope.sz", "currSize[2]"},
        {"Scope.rx", "currRotation[0]"}, {"Scope.ry", "currRotation[1]"},
        {"Scope.rz", "currRotation[2]"}, {"Scope.index", "currIndex"},
        {"Scope.count", "currCount"},    {"X", "AXIS_X"},
        {"Y", "AXIS_Y"},                 {"Z", "AXIS_Z"},
        {"empty", "-1"},
        // The card derives grid lots, whose tags are 0 and whose area is 20 by 20.
        {"Lot.height", "0.0"},           {"Lot.levels", "0.0"},
        {"Lot.minHeight", "0.0"},        {"Lot.area", "400.0"},
        {"Lot.index", "0.0"},
    };
    for (const auto& entry : names)
        if (std::strcmp(name, entry[0]) == 0)
            return entry[1];
    return name;
}

// What a piece of shader text evaluates to. Comparisons yield GLSL bools, so
// that "if ((currSize[1]>10))" reads as written; a bool that meets arithmetic
// becomes the processor's truth value 1.0 or -1.0. Whole-number literals are
// ints, and an int divided by an int must not truncate.
enum class Kind { Float, Int, Truth };

struct Glsl {
    std::string text;
    Kind kind = Kind::Float;
};

std::string numeric(const Glsl& item)
{
    return item.kind == Kind::Truth ? "(" + item.text + "?1.0:-1.0)" : item.text;
}

bool isIntegerLiteral(const std::string& text)
{
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    return start < text.size() && text.find_first_not_of("0123456789", start) == std::string::npos;
}

// "a" - "-3" must not read as the decrement operator.
std::string minus(const std::string& left, const std::string& right)
{
    return left + (!right.empty() && right[0] == '-' ? "- " : "-") + right;
}

Glsl translate(const Expression& expression);

Glsl translateOperand(const ExprToken& token)
{
    switch (token.kind) {
    case RelativeNumber:
    case Number: {
        std::string text = numberText(token.value);
        return {text, isIntegerLiteral(text) ? Kind::Int : Kind::Float};
    }
    case Call: {
        // Whatever operation the call names, it becomes a draw, as rand.
        std::string low, high;
        if (token.call) {
            low = numeric(translate(token.call->params[0]));
            high = numeric(translate(token.call->params[1]));
        }
        return {std::string(token.call && token.call->normal ? "randn(" : "rand(") + low + ", " + high + ")",
                Kind::Float};
    }
    case Parameter:  // the card derives no grammar with parameters (cardCannotDerive)
        return {"0.0", Kind::Float};
    case Variable: {
        const char* text = scopeName(token.name);
        return {text, isIntegerLiteral(text) ? Kind::Int : Kind::Float};
    }
    }
    return {"0.0", Kind::Float};
}

std::string truthText(const Glsl& item);

Glsl combine(char op, const Glsl& bottom, const Glsl& top)
{
    std::string left = numeric(bottom), right = numeric(top);
    switch (op) {
    case OP_AND:
    case OP_OR:
        return {"(" + truthText(bottom) + (op == OP_AND ? "&&" : "||") + truthText(top) + ")",
                Kind::Truth};
    case '=':
        return {"(abs(" + minus(left, right) + ")<0.0001)", Kind::Truth};
    case '!':
        // Written as a negated equality so that NaN counts as different.
        return {"(!(abs(" + minus(left, right) + ")<0.0001))", Kind::Truth};
    case '>':
    case '<':
        return {"(" + left + op + right + ")", Kind::Truth};
    case '-':
        return {"(" + minus(left, right) + ")",
                bottom.kind == Kind::Int && top.kind == Kind::Int ? Kind::Int : Kind::Float};
    case '/':
        if (bottom.kind == Kind::Int && top.kind == Kind::Int)
            return {"(float(" + left + ")/" + right + ")", Kind::Float};
        break;
    }
    Kind kind = bottom.kind == Kind::Int && top.kind == Kind::Int ? Kind::Int : Kind::Float;
    return {"(" + left + op + right + ")", kind};
}

// A truth value for "if", "&&" and "!": a number is true above 0.
std::string truthText(const Glsl& item)
{
    return item.kind == Kind::Truth ? item.text : "(" + item.text + ">0.0)";
}

// An argument of a GLSL built-in, which takes no int where it wants a float.
std::string floatArgument(const Glsl& item)
{
    return item.kind == Kind::Int ? "float(" + item.text + ")" : numeric(item);
}

// Functions as GLSL writes them; angles are degrees in the grammar. pow is
// the template's powerOf, which gives a negative base what the processor's
// pow gives it; the inverse turns, log and noise are the template's too,
// which give in degrees, outside their domains, what the processor gives.
Glsl applyFunction(int function, const std::vector<Glsl>& arguments)
{
    static const char* const GLSL_NAMES[MATH_FUNCTION_COUNT] = {
        "sqrt", "sin", "cos", "tan", "abs", "min", "max", "floor", "ceil", "powerOf",
        "atanDegrees", "atan2Degrees", "asinDegrees", "acosDegrees", "logOf", "exp", "noise", "occluded"};
    if (function < 0 || function >= MATH_FUNCTION_COUNT)
        return {"0.0", Kind::Float};
    const bool angle = function == FN_SIN || function == FN_COS || function == FN_TAN;
    std::string text = std::string(GLSL_NAMES[function]) + "(";
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string argument = floatArgument(arguments[k]);
        text += (k ? ", " : "") + (angle ? "radians(" + argument + ")" : argument);
    }
    return {text + ")", Kind::Float};
}

Glsl translate(const Expression& expression)
{
    std::vector<Glsl> items;
    for (int i = 0; i < expression.count && i < MAX_TOKENS; i++) {
        const ExprToken& token = expression.tokens[i];
        if (token.op == 0) {
            items.push_back(translateOperand(token));
            continue;
        }
        // A malformed postfix sequence lacks operands: read them as 0.
        auto pop = [&items] {
            Glsl item{"0", Kind::Int};
            if (!items.empty()) {
                item = items.back();
                items.pop_back();
            }
            return item;
        };
        if (token.op == OP_NEGATE) {
            const Glsl value = pop();
            const std::string text = numeric(value);
            items.push_back({"(-" + std::string(text[0] == '-' ? " " : "") + text + ")",
                             value.kind == Kind::Int ? Kind::Int : Kind::Float});
            continue;
        }
        if (token.op == OP_NOT) {
            items.push_back({"(!" + truthText(pop()) + ")", Kind::Truth});
            continue;
        }
        if (token.op == OP_FUNCTION) {
            const bool known = token.function >= 0 && token.function < MATH_FUNCTION_COUNT;
            std::vector<Glsl> arguments(known ? MATH_FUNCTIONS[token.function].arity : 0);
            for (size_t k = arguments.size(); k-- > 0;)
                arguments[k] = pop();
            items.push_back(applyFunction(known ? token.function : -1, arguments));
            continue;
        }
        Glsl top{"0", Kind::Int}, bottom{"0", Kind::Int};
        if (!items.empty()) {
            top = items.back();
            items.pop_back();
        }
        if (!items.empty()) {
            bottom = items.back();
            items.pop_back();
        }
        items.push_back(combine(token.op, bottom, top));
    }
    return items.empty() ? Glsl{} : items.back();
}

// A parameter value: a comparison becomes 1.0 or -1.0 as on the processor.
std::string param(const Expression& expression) { return numeric(translate(expression)); }

// A requirement holds when it is true, or when its value is above 0.
std::string condition(const Expression& expression) { return truthText(translate(expression)); }

std::string idText(const char* name) { return std::to_string(symbolId(name)); }

// Replace and Texture name their symbol in the first parameter.
std::string nameParamId(const Expression& expression)
{
    std::string text = expressionToGlsl(expression);
    return text == "-1" ? "-1" : std::to_string(symbolId(text));
}

void emitAction(const Action& action, std::ostream& out)
{
    const Expression* p = action.params;
    switch (action.ID) {
    case OP_COMP:
        if (action.NumParams > 0 && p[0].count > 0 && p[0].tokens[0].kind == FaceChoice) {
            // One line per face chosen, in order (each face by the first
            // selector that names it); a face named "empty" is none.
            ChosenFace faces[FACE_COUNT];
            const int count = chooseFaces(action, faces);
            for (int f = 0; f < count; f++)
                if (std::strcmp(action.successors[faces[f].name], NOTHING_SYMBOL) != 0)
                    out << "CompFace(" << faces[f].face << ", " << idText(action.successors[faces[f].name]) << ");\n";
            break;
        }
        out << "Comp(" << idText(action.successors[0]) << ");\n";
        break;
    case OP_REPEAT_FIT:
        out << "RepeatFit(" << param(p[0]) << ", " << param(p[1]) << ", " << idText(action.successors[0])
            << ");\n";
        break;
    case OP_ROOF: {
        // The roof's shape number, as the records carry it; the roof is
        // "finished" unless the action names it.
        const int type = roofTypeNamed(firstName(p[0]));
        if (type < 0)
            break;
        // A flat roof is a box (shape 0) at no angle.
        std::string angle = type == FLAT_ROOF_TYPE ? "0.0" : param(p[1]);
        std::string overhang = action.NumParams > 2 ? param(p[2]) : "0.0";
        std::string k = action.NumRep >= 1 ? idText(action.successors[0]) : "finishedId";
        out << "Roof(" << (type == FLAT_ROOF_TYPE ? 0 : type + 1) << ", " << angle << ", " << overhang << ", " << k
            << ");\n";
        break;
    }
    case OP_SUBDIV: {
        // Part j takes its size from parameter j + 1, so at most nine parts.
        int parts = action.NumRep < MAX_PARAMS - 1 ? action.NumRep : MAX_PARAMS - 1;
        for (int j = 0; j < parts; j++) {
            out << "gReplacements[" << j << "] = " << idText(action.successors[j]) << ";\n";
            out << "gSizes[" << j << "] = " << param(p[j + 1]) << ";\n";
            out << "gRel[" << j << "] = " << (isRelative(p[j + 1]) ? 1 : -1) << ";\n";
        }
        out << "Subdiv(" << param(p[0]) << ", " << parts << ");\n";
        break;
    }
    case OP_SIZE: {
        std::string x = param(p[0]), y = param(p[1]), z = param(p[2]);
        std::string k = action.NumRep >= 1 ? idText(action.successors[0]) : "-1";
        out << "Size(vec3(" << x << ", " << y << ", " << z << "), vec3("
            << (isRelative(p[0]) ? "1, " : "-1 ,") << (isRelative(p[1]) ? "1, " : "-1 ,")
            << (isRelative(p[2]) ? "1" : "-1") << "), " << k << ");\n";
        break;
    }
    case OP_EXTRUDE: {
        // A grid lot has no outline: its box takes the height.
        std::string k = action.NumRep >= 1 ? idText(action.successors[0]) : "-1";
        const std::string height = isRelative(p[0]) ? "size[1] * " + param(p[0]) : param(p[0]);
        out << "Size(vec3(1.0, nonNegative(" << height << "), 1.0), vec3(1, -1, 1), " << k << ");\n";
        break;
    }
    case OP_REPLACE:
        out << "Replace(" << nameParamId(p[0]) << ");\n";
        break;
    case OP_TEXTURE:
        out << "Texture(" << nameParamId(p[0]) << ");\n";
        break;
    case OP_MODEL:  // without a name it does nothing, as on the processor
        if (action.NumParams > 0 && firstName(p[0])[0] != '\0')
            out << "Model(" << symbolId(firstName(p[0])) << ");\n";
        break;
    case OP_REPEAT: {
        std::string axis = param(p[0]), tile = param(p[1]);
        out << "Repeat(" << axis << ", " << tile << ", " << idText(action.successors[0]) << ");\n";
        break;
    }
    case OP_PUSH:
        out << "Push();\n";
        break;
    case OP_POP:
        out << "Pop();\n";
        break;
    case OP_TRANSLATE: {
        std::string x = param(p[0]), y = param(p[1]), z = param(p[2]);
        out << "Translate(vec4(" << x << ", " << y << ", " << z << ", 0));\n";
        break;
    }
    case OP_RX:
        out << "RotateX(" << param(p[0]) << ");\n";
        break;
    case OP_RY:
        out << "RotateY(" << param(p[0]) << ");\n";
        break;
    case OP_RZ:
        out << "RotateZ(" << param(p[0]) << ");\n";
        break;
    case OP_ROTATE:
        out << "RotateOwn(" << param(p[0]) << ", " << param(p[1]) << ");\n";
        break;
    default:  // rand and Assign have no shader counterpart
        break;
    }
}

void emitRule(const GrammarRule& rule, std::ostream& out)
{
    out << "if (id == " << idText(rule.predecessor) << ") {\n";
    bool required = rule.requirement.count >= 1;
    if (required)
        out << "if (" << condition(rule.requirement) << "){\n";
    const ActionListSet& set = *rule.actionLists;
    // A rule is stochastic when its first alternative carries a probability;
    // otherwise only the first alternative ever runs, as on the processor.
    bool stochastic = set.lists[0].probability > 0.0f;
    if (stochastic)
        out << "float prob = rand(0.0, 1.0);\n";
    int alternatives = stochastic ? set.listCount : 1;
    for (int a = 0; a < alternatives && a < MAX_ALTERNATIVES; a++) {
        const ActionList& list = set.lists[a];
        if (stochastic)
            out << "if (prob <= " << numberText(list.probability) << "){\n";
        for (int i = 0; i < actionCountOf(list); i++)
            emitAction(list.actions[i], out);
        if (stochastic)
            out << "return;\n}\n";
    }
    out << "return;\n}\n";
    if (required)
        out << "}\n";
}

}  // namespace

std::string expressionToGlsl(const Expression& expression) { return translate(expression).text; }

std::string cardCannotDerive(const Grammar& grammar)
{
    for (int r = 0; r < ruleCountOf(grammar); r++)
        if (!grammar.rules[r].parameters.empty())
            return std::string("the parameters of '") + grammar.rules[r].predecessor + "' (line " +
                   std::to_string(grammar.rules[r].at.line) + ")";
    const SourcePos occluded = firstCallOf(grammar, FN_OCCLUDED);
    if (occluded.line != 0)
        return "occluded() (line " + std::to_string(occluded.line) + ")";
    return "";
}

void emitRuleCode(const Grammar& grammar, std::ostream& out)
{
    symbolIdTable.clear();
    for (int r = 0; r < ruleCountOf(grammar); r++)
        if (grammar.rules[r].actionLists)
            emitRule(grammar.rules[r], out);
}

void writeGeometryShader(const std::string& outputPath, const Grammar& grammar)
{
    std::ofstream out(outputPath, std::ios::out | std::ios::trunc);
    std::ifstream in(GEOMETRY_TEMPLATE_PATH);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<<") != std::string::npos)
            emitRuleCode(grammar, out);
        else
            out << line << "\n";
    }
}
