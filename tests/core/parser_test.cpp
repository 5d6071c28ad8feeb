/*
 * Tests the grammar-file parser through the Parsed helper, which parses a text and exposes its
 * status, printed output, built grammar and accessors for rules, alternatives and actions. A table
 * of small files checks which inputs are accepted or rejected and what the parser prints. Further
 * tests render each built expression as postfix text to check precedence and associativity. Others
 * check how actions, face choices and cumulative probabilities are stored, and how the global
 * attributeCount numbers calls and choices across parses. The last tests check each capacity
 * limit, its one-line message and that a rejected file leaves no rules.
 */
#include "engine/engine_state.h"
#include "tests/test_grammar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// ---- Accepted and rejected files ------------------------------------------

struct SyntaxCase {
    // Shown by PrintTo in failure messages in place of the whole struct.
    const char* name;
    const char* text;
    // Expected status, PARSE_OK or PARSE_SYNTAX_ERROR in this table.
    int status;
    const char* printed;  // the parser's own output
};

// Found by googletest in the type's namespace, so a failing case prints only its short name, not
// the grammar text.
void PrintTo(const SyntaxCase& c, std::ostream* out)
{
    *out << c.name;
}

// An empty fixture: each case carries everything the single test body needs.
class ParserSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ParserSyntax, StatusAndMessage)
{
    const SyntaxCase& c = GetParam();
    // Parsing happens in the constructor; the test only reads the results.
    Parsed p(c.text);
    EXPECT_EQ(p.status, c.status) << c.text;
    EXPECT_EQ(p.output, c.printed) << c.text;
    // A rejected file must not leave any partly built rule behind.
    if (c.status != PARSE_OK) {
        EXPECT_EQ(p.grammar.ruleCount, 0) << c.text;
    }
}

// The one line printed for every plain syntax error; capacity errors print their own message
// instead, as checked further down.
const char* const SYNTAX = "syntax error\n";

// Cases marked PARSE_OK with a non-empty printed string still load; the printed text is what the
// parser writes while reading, as with the two ignored characters of each "&&" echoed in
// AndBetweenActions.
const SyntaxCase syntaxCases[] = {
    // Accepted.
    {"CallWithoutParentheses", "1: a -> Size end", PARSE_OK, ""},
    {"EmptyParentheses", "1: a -> Size() end", PARSE_OK, ""},
    {"TwoRules", "1: a -> Size(1) 2: b -> Size(2) end", PARSE_OK, ""},
    {"FirstAlternativeWithoutProbability", "1: a -> Replace(b) -> Size : 0.5 end", PARSE_OK, ""},
    {"BinaryMinus", "1: a -> Size(0-2) end", PARSE_OK, ""},
    {"TildeConstant", "1: a -> Size(~2) end", PARSE_OK, "!!02\n"},
    {"NoBlanksAnywhere", "1:a:Scope.sx>1->[ Size(rand) ]{x}:0.5->Comp(sidefaces){f}:0.5 end", PARSE_OK, ""},
    {"NestedParentheses", "1: a -> Size(((1))) end", PARSE_OK, ""},
    // paramList -> paramList "," expression, where the first paramList may be empty.
    {"LeadingCommaAfterEmptyList", "1: a -> Size(,2) end", PARSE_OK, ""},
    {"AnythingAfterEnd", "1: a -> Size end text that is no grammar ;;; .", PARSE_OK, ""},
    // Comments run to the end of the line, wherever a blank may stand.
    {"Comments", "// a house\n1: a // head\n-> Size(1, // x\n2) // end\n end", PARSE_OK, ""},
    // "&&" outside an expression stays two ignored characters.
    {"AndBetweenActions", "1: a -> Size(1) && Size(2) && 2: b -> Size end", PARSE_OK, "&&&&"},
    {"AndBeforeAComma", "1: a -> Size(1 &&, 2) end", PARSE_OK, "&&"},
    {"UnknownFunction", "1: a -> Size(sqr(2)) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FunctionWithTooFewArguments", "1: a -> Size(min(2)) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FunctionWithoutArguments", "1: a -> Size(sqrt()) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"OrOutsideAnExpression", "1: a -> Size || Size end", PARSE_SYNTAX_ERROR, SYNTAX},
    // Faces by name, fitted tiles and roofs.
    {"CompFaces", "1: a -> Comp(front: f, side: s, top: t) end", PARSE_OK, ""},
    {"CompFacesOneNameEach", "1: a -> Comp(side: n | s | e | w, bottom: b) end", PARSE_OK, ""},
    {"CompWithAnyOtherWordStaysAsItWas", "1: a -> Comp(front) { x } end", PARSE_OK, ""},
    {"UnknownFace", "1: a -> Comp(frnt: f) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"TwoNamesForFourFaces", "1: a -> Comp(side: a | b) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"TwoNamesForOneFace", "1: a -> Comp(top: a | b) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FacesAndBraces", "1: a -> Comp(front: f) { g } end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FacesAndSidefaces", "1: a -> Comp(sidefaces, top: t) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FacesOutsideComp", "1: a -> Size(front: f) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"FaceInsideAnExpression", "1: a -> Comp((front: f)) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"RepeatFit", "1: a -> RepeatFit(X, 2) { t } end", PARSE_OK, ""},
    {"Roofs", "1: a -> Roof(gable, 30) Roof(hip, 45, 0.5) { r } Roof (shed, 10) Roof(pyramid, 60) end",
     PARSE_OK, ""},
    {"RoofOfNoType", "1: a -> Roof(mansard, 30) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"RoofWithoutType", "1: a -> Roof() end", PARSE_SYNTAX_ERROR, SYNTAX},
    // Elsewhere the new words are names, as they were.
    {"NewWordsAsVariables", "1: a : Roof > RepeatFit -> Assign(Roof, 2) Size(RepeatFit, Roof, front) end",
     PARSE_OK, ""},
    {"NewWordAsAnAction", "1: a -> Roof end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"RotateAsAnActionAndAsAName", "1: a : Rotate > 1 -> Rotate(Y, Rotate) Rotate (X, 2) { Rotate } end", PARSE_OK,
     ""},
    // Functions that may leave arguments out, and the normal draw.
    {"NoiseOfOneToThree", "1: a -> Size(noise(1), noise(1, 2), noise(1, 2, 3)) end", PARSE_OK, ""},
    {"NoiseOfNone", "1: a -> Size(noise()) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"NoiseOfFour", "1: a -> Size(noise(1, 2, 3, 4)) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"Randn", "1: a -> Size(randn(1, 0.2), atan2(1, 2), log(exp(1))) end", PARSE_OK, ""},
    {"RandnOfOne", "1: a -> Size(randn(1)) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"LoneNot", "1: a : ! -> Size end", PARSE_SYNTAX_ERROR, SYNTAX},
    // Rejected at the first token that cannot continue a grammar file.
    {"EmptyFile", "", PARSE_SYNTAX_ERROR, SYNTAX},
    {"OnlyEnd", "end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"MissingEnd", "1: a -> Size", PARSE_SYNTAX_ERROR, SYNTAX},
    {"EmptyParameter", "1: a -> Size(1,,2) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"MissingComma", "1: a -> Size(1 2) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"UnaryMinusAfterAnAction", "1: a -> Size(1) -2 end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"SecondAlternativeWithoutProbability", "1: a -> Size(1) : 0.5 -> Size(2) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"TwoBraceLists", "1: a -> Size(1,2) {x} {y} end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"SecondCaret", "1: a -> Size(1^^) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"CaretAfterIdentifier", "1: a -> Size(x^) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"IdentifierAsAction", "1: a -> b end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"Semicolon", "1: a -> Size; end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"Dot", "1: a -> Size(.) end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"NoActions", "1: a -> end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"NoNumber", "a -> Size end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"EmptyBraces", "1: a -> Size {} end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"EmptySuccessorName", "1: a -> Size {x|} end", PARSE_SYNTAX_ERROR, SYNTAX},
    {"RuleWithoutActions", "1: a -> Size 2: b end", PARSE_SYNTAX_ERROR, SYNTAX},
};

// One test per table entry; googletest numbers them by index, and PrintTo supplies the readable
// name in messages.
INSTANTIATE_TEST_SUITE_P(Parser, ParserSyntax, testing::ValuesIn(syntaxCases));

TEST(Parser, StackDoublesUpToItsLimit)
{
    // Each extra parenthesis adds one level of nesting, so depth sets how deep the parser stack
    // must grow.
    auto nested = [](int depth) {
        return "1: a -> Size(" + std::string(depth, '(') + "1" + std::string(depth, ')') + ") end";
    };
    // 5000 levels still parse, so the stack grows past its starting size; 12000 levels exceed its
    // limit and fail with their own status and message rather than a syntax error.
    Parsed deep(nested(5000));
    EXPECT_EQ(deep.status, PARSE_OK);
    Parsed tooDeep(nested(12000));
    EXPECT_EQ(tooDeep.status, PARSE_STACK_EXHAUSTED);
    EXPECT_EQ(tooDeep.output, "memory exhausted\n");
    EXPECT_EQ(tooDeep.grammar.ruleCount, 0);
}

// ---- The built model -------------------------------------------------------

// The postfix tokens of an expression, blank-separated.
std::string postfix(const Expression& e)
{
    // Tokens are printed in the stored order, which is already postfix, so no evaluation is needed
    // to check precedence.
    std::ostringstream out;
    for (int i = 0; i < e.count; ++i) {
        const ExprToken& t = e.tokens[i];
        if (i > 0)
            out << ' ';
        // Functions print by their table name, operators as their single character (the tests show
        // "m" for unary minus and "n" for not), variables by name, nested calls as "call" plus ID
        // and parameter count (rand(1, 2) gives "call3/2"), and numbers with a trailing "^" when
        // relative.
        if (t.op == OP_FUNCTION)
            out << MATH_FUNCTIONS[t.function].name;
        else if (t.op)
            out << t.op;
        else if (t.kind == Variable)
            out << t.name;
        else if (t.kind == Call)
            out << "call" << t.call->ID << '/' << t.call->NumParams;
        else
            out << t.value << (t.kind == RelativeNumber ? "^" : "");
    }
    return out.str();
}

TEST(ParserModel, ExpressionsArePostfixWithPrecedenceAndLeftAssociativity)
{
    // Each pair is an expression and the postfix text it must become.
    const struct {
        const char* expression;
        const char* tokens;
    } cases[] = {
        {"2 + 3 * x", "2 3 x * +"},
        {"(2 + 3) * x", "2 3 + x *"},
        {"1 < 2 < 3", "1 2 < 3 <"},
        {"a - b - c", "a b - c -"},
        {"a - b * c / d", "a b c * d / -"},
        {"a = b + 1 ! c", "a b 1 + = c !"},
        {"Scope.sx * 0.5^", "Scope.sx 0.5^ *"},
        {"rand(1, 2) + Size", "call3/2 call2/0 +"},
        {"~1.5", "-1.5"},
        // Unary minus and "not" bind tightest; a minus before a number is a negative number.
        {"-1.5", "-1.5"},
        {"-2^", "-2^"},
        {"-x * 2", "x m 2 *"},
        {"2 - -x", "2 x m -"},
        {"-(2 + x)", "2 x + m"},
        {"!x > 1", "x n 1 >"},
        {"!!x", "x n n"},
        // "&&" binds tighter than "||", both looser than comparisons.
        {"a > 1 && b < 2 || c", "a 1 > b 2 < & c |"},
        {"a || b && c", "a b c & |"},
        {"a||b||c", "a b | c |"},
        {"min(a, 2) + sqrt(4) * pow(x, -1)", "a 2 min 4 sqrt x -1 pow * +"},
        {"floor(ceil(abs(sin(cos(tan(x))))))", "x tan cos sin abs ceil floor"},
        {"max(rand(1, 2), 3)", "call3/2 3 max"},
        // What loads without "and" keeps its meaning: "&&" before "-" or "!",
        // or between a call's keyword and its parentheses, is ignored.
        {"x && -y", "x y -"},
        {"x && !y", "x y !"},
        {"x &&y", "x y &"},
        {"rand && (1, 2)", "call3/2"},
        // Functions are words only before "(": elsewhere still variables.
        {"sqrt + min", "sqrt min +"},
    };
    // Each expression is wrapped as the only Size parameter, so it is read from rule 0,
    // alternative 0, action 0, parameter 0; for "2 + 3 * x" the tighter "*" is emitted before "+",
    // giving "2 3 x * +".
    for (const auto& c : cases) {
        Parsed p(std::string("1: a -> Size(") + c.expression + ") end");
        ASSERT_EQ(p.status, PARSE_OK) << c.expression;
        EXPECT_EQ(postfix(p.action(0, 0, 0).params[0]), c.tokens) << c.expression;
    }
}

TEST(ParserModel, ActionsKeepParametersAndSuccessorsInOrder)
{
    // The brackets become push and pop actions around Subdiv and Size, which is why the list holds
    // four actions.
    Parsed p("1: f : Scope.sx > 10 -> [ Subdiv(X, 1^, 2) { wall | door } Size(Scope.sx * 0.5^) ] end");
    ASSERT_EQ(p.status, PARSE_OK);
    const GrammarRule& rule = p.grammar.rules[0];
    EXPECT_STREQ(rule.predecessor, "f");
    EXPECT_EQ(postfix(rule.requirement), "Scope.sx 10 >");
    const ActionList& list = rule.actionLists->lists[0];
    ASSERT_EQ(list.actionCount, 4);
    EXPECT_EQ(list.actions[0].ID, OP_PUSH);
    EXPECT_EQ(list.actions[0].NumParams, 0);
    const Action& subdiv = list.actions[1];
    EXPECT_EQ(subdiv.ID, OP_SUBDIV);
    ASSERT_EQ(subdiv.NumParams, 3);
    // The axis X is kept as a one-name expression, read through firstName.
    EXPECT_STREQ(firstName(subdiv.params[0]), "X");
    // "1^" alone is a relative size; the plain 2 beside it is not.
    EXPECT_TRUE(isRelative(subdiv.params[1]));
    EXPECT_FALSE(isRelative(subdiv.params[2]));
    ASSERT_EQ(subdiv.NumRep, 2);
    EXPECT_STREQ(subdiv.successors[0], "wall");
    EXPECT_STREQ(subdiv.successors[1], "door");
    // A relative number inside a larger expression is not a relative size.
    EXPECT_FALSE(isRelative(list.actions[2].params[0]));
    // Size has no brace list, so it carries no successors.
    EXPECT_EQ(list.actions[2].NumRep, 0);
    EXPECT_EQ(list.actions[3].ID, OP_POP);
}

TEST(ParserModel, FaceChoicesBecomeTheSuccessorsInOrder)
{
    // Face names replace the brace list of Comp, so its successors come from the names after each
    // face.
    Parsed p("1: a -> Comp(front: f, side: n | s | e | w, top: t) RepeatFit(Y, 3) { r } Roof(hip, 30, 1) end");
    ASSERT_EQ(p.status, PARSE_OK) << p.output;
    const Action& comp = p.action(0, 0, 0);
    EXPECT_EQ(comp.ID, OP_COMP);
    ASSERT_EQ(comp.NumParams, 3);
    // Six successors: one for front, four for side and one for top, in the order written.
    ASSERT_EQ(comp.NumRep, 6);
    const char* faces[] = {"front", "side", "top"};
    // Each face parameter stores how many successor names it took in its token value, so a reader
    // can map successors back to faces.
    const int taken[] = {1, 4, 1};
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(comp.params[j].count, 1);
        // Each face parameter is a single FaceChoice token naming the face.
        EXPECT_EQ(comp.params[j].tokens[0].kind, FaceChoice);
        EXPECT_STREQ(comp.params[j].tokens[0].name, faces[j]);
        EXPECT_EQ(comp.params[j].tokens[0].value, taken[j]);
    }
    const char* names[] = {"f", "n", "s", "e", "w", "t"};
    for (int k = 0; k < 6; ++k)
        EXPECT_STREQ(comp.successors[k], names[k]);
    // RepeatFit and Roof load as their own action kinds, and Roof keeps all three parameters.
    EXPECT_EQ(p.action(0, 0, 1).ID, OP_REPEAT_FIT);
    EXPECT_EQ(p.action(0, 0, 2).ID, OP_ROOF);
    EXPECT_EQ(p.action(0, 0, 2).NumParams, 3);
}

// Each alternative stores the running sum of probabilities: 0.2, 0.2, 0.2 are stored as 0.2, 0.4,
// 0.6, and an alternative written without a probability adds 0.
TEST(ParserModel, ProbabilitiesAreCumulative)
{
    const struct {
        const char* alternatives;
        std::vector<float> stored;
    } cases[] = {
        {"Size", {0.0f}},
        {"Size : 0.4", {0.4f}},
        {"Size -> Comp : 0.5", {0.0f, 0.5f}},
        {"Size : 0.3 -> Comp : 0.7", {0.3f, 1.0f}},
        {"Size : 0.2 -> Comp : 0.2 -> RX : 0.2", {0.2f, 0.4f, 0.6f}},
    };
    for (const auto& c : cases) {
        Parsed p(std::string("1: a -> ") + c.alternatives + " end");
        ASSERT_EQ(p.status, PARSE_OK) << c.alternatives;
        const ActionListSet& set = p.alternatives(0);
        ASSERT_EQ(set.listCount, static_cast<int>(c.stored.size())) << c.alternatives;
        for (int i = 0; i < set.listCount; ++i)
            EXPECT_FLOAT_EQ(set.lists[i].probability, c.stored[i]) << c.alternatives << " #" << i;
    }
}

TEST(ParserModel, AttributeIndicesFollowTheOrderConstructsEnd)
{
    // attributeCount is global and continues across parses, so it is reset to make the expected
    // indices start at 0.
    attributeCount = 0;
    // Indices go to calls named rand and to a rule's choice between alternatives, in the order
    // each construct finishes: requirement calls 0 and 1, then the action parameters, then the
    // rand action, then rule a's choice.
    Parsed p("1: a : rand(0, 1) > rand -> Size(rand(1, rand(2, 3)), rand, 1) : 0.5 -> rand : 0.5\n"
             "2: b -> Size : 0 -> Size : 1\n"
             "3: c -> Size(rand) : 1\n"
             "end");
    ASSERT_EQ(p.status, PARSE_OK);
    const GrammarRule& a = p.grammar.rules[0];
    EXPECT_EQ(a.requirement.tokens[0].call->attributeIndex, 0);
    EXPECT_EQ(a.requirement.tokens[1].call->attributeIndex, 1);
    // The inner rand ends first.
    const Action& size = p.action(0, 0, 0);
    const OperationCall& outer = *size.params[0].tokens[0].call;
    EXPECT_EQ(outer.params[1].tokens[0].call->attributeIndex, 2);
    EXPECT_EQ(outer.attributeIndex, 3);
    EXPECT_EQ(size.params[1].tokens[0].call->attributeIndex, 4);
    // A rand written as an action is numbered too.
    EXPECT_EQ(p.action(0, 1, 0).attributeIndex, 5);
    EXPECT_EQ(p.alternatives(0).attributeIndex, 6);
    // Rule b's first alternative has probability 0: no index for its choice.
    EXPECT_EQ(p.action(2, 0, 0).params[0].tokens[0].call->attributeIndex, 7);
    EXPECT_EQ(p.alternatives(2).attributeIndex, 8);
    EXPECT_EQ(attributeCount, 9);
}

TEST(ParserModel, CounterContinuesAcrossParsesAndFailedParses)
{
    // Reset so the first parse starts numbering at 0.
    attributeCount = 0;
    const char* twoRands = "1: a -> Size(rand(1, 2), rand(3, 4), 1) : 0.5 -> Size : 0.5 end";
    {
        Parsed first(twoRands);
        EXPECT_EQ(first.action(0, 0, 0).params[0].tokens[0].call->attributeIndex, 0);
        EXPECT_EQ(first.action(0, 0, 0).params[1].tokens[0].call->attributeIndex, 1);
        EXPECT_EQ(first.alternatives(0).attributeIndex, 2);
    }
    // Both rands finish before the parser meets ";", so they take indices 3 and 4 even though the
    // file is rejected and its rules are released.
    Parsed failed("1: a -> Size(rand, rand) ;");
    EXPECT_EQ(failed.status, PARSE_SYNTAX_ERROR);
    EXPECT_EQ(attributeCount, 5);
    Parsed again(twoRands);
    // The next parse goes on from 5: its rands take 5 and 6, its choice 7.
    EXPECT_EQ(again.action(0, 0, 0).params[0].tokens[0].call->attributeIndex, 5);
    EXPECT_EQ(again.alternatives(0).attributeIndex, 7);
}

// ---- Capacities --------------------------------------------------------------

std::string repeated(const std::string& item, int count, const std::string& separator)
{
    // Joins count copies of item with separator between them; a count of 0 gives an empty string.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? separator : "") + item;
    return text;
}

std::string rules(int count)
{
    std::string text;
    // Rule numbers start at 1 and names at r0, so every rule is distinct and only the count is
    // tested.
    for (int i = 0; i < count; ++i)
        text += std::to_string(i + 1) + ": r" + std::to_string(i) + " -> Size\n";
    return text + "end";
}

struct LimitCase {
    const char* what;
    std::string atLimit;  // holds exactly the capacity
    std::string over;     // one more
    std::string message;
};

TEST(ParserCapacity, FilesBeyondACapacityAreRejectedWithOneLine)
{
    // A name of this length is accepted; appending one more character makes the rejected case.
    const std::string longName(NAME_SIZE - 1, 'n');
    const std::string longSuccessor(SUCCESSOR_SIZE - 1, 's');
    // n operands joined by n-1 operators make 2n-1 tokens; with the limit of 100 given in the
    // message, 50 operands make 99 tokens and 51 make 101.
    const int operands = (MAX_TOKENS + 1) / 2;  // and one operator fewer
    // The function case uses one operand fewer because min and its extra argument 2 count in the
    // same expression: 97 + 1 + 1 = 99 tokens at the limit and 101 over it.
    const LimitCase cases[] = {
        {"rules", rules(MAX_RULES), rules(MAX_RULES + 1), "too many rules (limit is 1000)\n"},
        {"alternatives", "1: a -> " + repeated("Size : 0.01", MAX_ALTERNATIVES, " -> ") + " end",
         "1: a -> " + repeated("Size : 0.01", MAX_ALTERNATIVES + 1, " -> ") + " end",
         "too many alternatives (limit is 20)\n"},
        {"actions", "1: a -> " + repeated("Size", MAX_ACTIONS, " ") + " end",
         "1: a -> " + repeated("Size", MAX_ACTIONS + 1, " ") + " end", "too many actions (limit is 50)\n"},
        {"parameters", "1: a -> Size(" + repeated("1", MAX_PARAMS, ",") + ") end",
         "1: a -> Size(" + repeated("1", MAX_PARAMS + 1, ",") + ") end", "too many parameters (limit is 20)\n"},
        {"tokens", "1: a -> Size(" + repeated("1", operands, "+") + ") end",
         "1: a -> Size(" + repeated("1", operands + 1, "+") + ") end",
         "too many tokens in an expression (limit is 100)\n"},
        {"tokens of a requirement", "1: a : " + repeated("1", operands, "*") + " -> Size end",
         "1: a : " + repeated("1", operands + 1, "*") + " -> Size end",
         "too many tokens in an expression (limit is 100)\n"},
        {"tokens of a function's arguments", "1: a -> Size(min(" + repeated("1", operands - 1, "+") + ", 2)) end",
         "1: a -> Size(min(" + repeated("1", operands, "+") + ", 2)) end",
         "too many tokens in an expression (limit is 100)\n"},
        {"successors", "1: a -> Size {" + repeated("s", MAX_SUCCESSORS, "|") + "} end",
         "1: a -> Size {" + repeated("s", MAX_SUCCESSORS + 1, "|") + "} end",
         "too many successor names (limit is 20)\n"},
        {"predecessor name", "1: " + longName + " -> Size end", "1: " + longName + "n -> Size end",
         "name too long: " + longName + "n (limit is 63 characters)\n"},
        {"variable name", "1: a -> Size(" + longName + ") end", "1: a -> Size(" + longName + "n) end",
         "name too long: " + longName + "n (limit is 63 characters)\n"},
        {"successor name", "1: a -> Size {" + longSuccessor + "} end", "1: a -> Size {" + longSuccessor + "s} end",
         "name too long: " + longSuccessor + "s (limit is 63 characters)\n"},
    };
    // At the limit a file must load silently; one more item must fail with exactly its own line
    // and no rules kept.
    for (const LimitCase& c : cases) {
        Parsed at(c.atLimit);
        EXPECT_EQ(at.status, PARSE_OK) << c.what;
        EXPECT_EQ(at.output, "") << c.what;
        Parsed over(c.over);
        EXPECT_EQ(over.status, PARSE_SYNTAX_ERROR) << c.what;
        EXPECT_EQ(over.output, c.message) << c.what;
        EXPECT_EQ(over.grammar.ruleCount, 0) << c.what;
    }
}

TEST(ParserCapacity, RejectionInsideNestedCallsReleasesWhatWasBuilt)
{
    // Runs under LeakSanitizer in the sanitizer build: the partly built rules,
    // alternatives and call copies must all be released.
    Parsed p("1: a -> Size(rand(1, 2)) { s } 2: b : rand(1,2) > 0 -> Size(rand(rand(1, 2), 3)) : 0.5 "
             "-> Comp(sidefaces) { x | y } : 0.5 3: c -> Size(rand(" + repeated("1", MAX_TOKENS, "+") + ")) end");
    // The capacity message replaces the generic syntax error line, and only one line is printed.
    EXPECT_EQ(p.status, PARSE_SYNTAX_ERROR);
    EXPECT_EQ(p.output, "too many tokens in an expression (limit is 100)\n");
}

}  // namespace
