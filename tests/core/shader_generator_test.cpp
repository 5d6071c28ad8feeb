/*
 * Checks the translation of a grammar into geometry-shader GLSL. expressionToGlsl turns an
 * expression's postfix tokens into parenthesised infix, and emitRuleCode writes an "if (id == N)"
 * block per rule in which each action becomes a call to a shader function. symbolId numbers symbol
 * and texture names through the global symbolIdTable, which emitRuleCode fills again on every run.
 * writeGeometryShader copies a template and puts the rule code at each marker. Grammars here are
 * built with TestGrammar, not parsed.
 */
#include "gpu/shader_generator.h"

#include "tests/temp_file.h"
#include "tests/test_grammar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Returns the GLSL that emitRuleCode writes for the grammar; each call also renumbers
// symbolIdTable, which later checks read.
static std::string ruleCode(const TestGrammar& g)
{
    std::ostringstream out;
    emitRuleCode(*g.grammar, out);
    return out.str();
}


TEST(ExpressionToGlsl, TranslatesPostfixToParenthesisedInfix)
{
    // Scope.sx, sy, px and rz map to an index of currSize, currPosition or currRotation; X and Z
    // become AXIS_ constants, empty becomes -1 and other names pass through. Numbers print as a
    // stream prints a float, so 1/3 gives 0.333333 and 1e-7 gives 1e-07, and rel(20) prints as a
    // plain 20.
    struct Case {
        std::vector<ExprToken> tokens;
        const char* text;
    } cases[] = {
        {{var("Scope.sx"), num(2), op('/')}, "(currSize[0]/2)"},
        {{var("Scope.sy"), num(10), op('>')}, "(currSize[1]>10)"},
        {{var("Scope.px"), var("Scope.rz"), op('<')}, "(currPosition[0]<currRotation[2])"},
        {{num(2.5f), num(1.0f / 3), op('*'), rel(20), op('+')}, "((2.5*0.333333)+20)"},
        {{var("X")}, "AXIS_X"},
        {{var("Z")}, "AXIS_Z"},
        {{var("empty")}, "-1"},
        {{var("height")}, "height"},
        {{num(1e-7f)}, "1e-07"},
        {{}, ""},
        // A draw's bounds are translated recursively, whatever they hold.
        {{randCall(value(8), expr({var("Scope.sy"), num(2), op('*')}))},
         "rand(8, (currSize[1]*2))"},
        // Approximate equality as the processor tests it; NaN counts as different.
        {{var("Scope.sx"), num(10), op('=')}, "(abs(currSize[0]-10)<0.0001)"},
        {{var("Scope.sx"), num(10), op('!')}, "(!(abs(currSize[0]-10)<0.0001))"},
        // A truth value in arithmetic is 1.0 or -1.0, as on the processor.
        {{num(1), num(2), op('<'), num(3), op('*')}, "(((1<2)?1.0:-1.0)*3)"},
        // Two whole numbers must not divide as integers.
        {{num(1), num(2), op('/')}, "(float(1)/2)"},
        // Minus a negative constant is no decrement.
        {{var("Scope.sx"), num(-3), op('-')}, "(currSize[0]- -3)"},
        // Malformed postfix: missing operands read as 0, nothing outside the stack.
        {{op('+')}, "(0+0)"},
        {{num(4), op('*')}, "(0*4)"},
    };
    // Each expression that expr builds is released once it has been checked.
    for (Case& c : cases) {
        Expression e = expr(c.tokens);
        EXPECT_EQ(expressionToGlsl(e), c.text);
        releaseExpression(e);
    }
}

TEST(EmitRuleCode, DeterministicRuleRunsItsActionsThenReturns)
{
    TestGrammar g;
    // Model and Assign emit nothing. In Size the second vec3 flags each axis, -1 for absolute, and
    // the last argument is the successor's id, here mass as 1; Translate gets a fourth component
    // of 0. Every rule block ends with return.
    g.rule("lot").then({action(OP_SIZE, {value(20), value(12), value(20)}, {"mass"}),
                        action(OP_TRANSLATE, {value(0), value(0), value(-0.1f)}),
                        action(OP_RX, {value(90)}), action(OP_RY, {value(45)}),
                        action(OP_RZ, {value(-30)}), action(OP_PUSH, {}), action(OP_POP, {}),
                        action(OP_MODEL, {}), action(OP_ASSIGN, {name("h"), value(3)})});
    EXPECT_EQ(ruleCode(g),
              "if (id == 0) {\n"
              "Size(vec3(20, 12, 20), vec3(-1 ,-1 ,-1), 1);\n"
              "Translate(vec4(0, 0, -0.1, 0));\n"
              "RotateX(90);\n"
              "RotateY(45);\n"
              "RotateZ(-30);\n"
              "Push();\n"
              "Pop();\n"
              "return;\n"
              "}\n");
    // The rule's own symbol is numbered before its successors, and lastId is the highest id given.
    EXPECT_EQ(symbolIdTable.name(0), "lot");
    EXPECT_EQ(symbolIdTable.name(1), "mass");
    EXPECT_EQ(symbolIdTable.lastId, 1);
}

TEST(EmitRuleCode, RequirementAndTwoAlternatives)
{
    TestGrammar g;
    // One draw is compared with each alternative's probability as written, not summed: 0.3, then
    // 1. A draw of 0.5 skips Repeat and runs Comp, and a draw above every threshold reaches the
    // bare return. Repeat and Comp end with the successor's id: wall 1, face 2.
    g.rule("facade", expr({var("Scope.sx"), num(10), op('>')}))
        .then({action(OP_REPEAT, {name("X"), value(3)}, {"wall"})}, 0.3f)
        .then({action(OP_COMP, {name("sidefaces")}, {"face"})}, 1.0f);
    EXPECT_EQ(ruleCode(g),
              "if (id == 0) {\n"
              "if ((currSize[0]>10)){\n"
              "float prob = rand(0.0, 1.0);\n"
              "if (prob <= 0.3){\n"
              "Repeat(AXIS_X, 3, 1);\n"
              "return;\n"
              "}\n"
              "if (prob <= 1){\n"
              "Comp(2);\n"
              "return;\n"
              "}\n"
              "return;\n"
              "}\n"
              "}\n");
}

TEST(EmitRuleCode, RequirementThatIsNoComparisonTestsForAboveZero)
{
    TestGrammar g;
    g.rule("a", name("Scope.sy")).then({action(OP_REPLACE, {name("b")})});
    EXPECT_EQ(ruleCode(g), "if (id == 0) {\nif ((currSize[1]>0.0)){\nReplace(1);\nreturn;\n}\n}\n");
}

TEST(EmitRuleCode, FirstAlternativeWithoutProbabilityRunsAlone)
{
    TestGrammar g;
    // With no probability on the first alternative, no draw is written, and the second alternative
    // is left out even though it has 0.5.
    g.rule("a").then({action(OP_REPLACE, {name("b")})}).then({action(OP_REPLACE, {name("c")})}, 0.5f);
    EXPECT_EQ(ruleCode(g), "if (id == 0) {\nReplace(1);\nreturn;\n}\n");
}

TEST(EmitRuleCode, SubdivWritesOneEntryPerPartThenTheCall)
{
    TestGrammar g;
    // Subdiv fills three arrays with one entry per part (the successor id, the size, and 1 for
    // relative or -1 for absolute), then passes the axis and the part count. Here 0.5 relative
    // goes to a as 1, and 3 absolute goes to b as 2.
    g.rule("floor").then({action(OP_SUBDIV, {name("X"), expr({rel(0.5f)}), value(3)}, {"a", "b"})});
    EXPECT_EQ(ruleCode(g),
              "if (id == 0) {\n"
              "gReplacements[0] = 1;\n"
              "gSizes[0] = 0.5;\n"
              "gRel[0] = 1;\n"
              "gReplacements[1] = 2;\n"
              "gSizes[1] = 3;\n"
              "gRel[1] = -1;\n"
              "Subdiv(AXIS_X, 2);\n"
              "return;\n"
              "}\n");
}

TEST(EmitRuleCode, SizeFlagsRelativeAxesAndNamesItsSuccessor)
{
    TestGrammar g;
    g.rule("a").then({action(OP_SIZE, {expr({rel(0.5f)}), value(10), expr({rel(1)})}),
                      action(OP_SIZE, {expr({rel(1)}), expr({rel(2)}), value(1)}, {"b"}),
                      action(OP_SIZE, {})});
    // The flag vector marks 0.5^ and 1^ as 1 and 10 as -1; a Size with no successor ends with -1.
    EXPECT_EQ(ruleCode(g),
              "if (id == 0) {\n"
              "Size(vec3(0.5, 10, 1), vec3(1, -1 ,1), -1);\n"
              "Size(vec3(1, 2, 1), vec3(1, 1, -1), 1);\n"
              "Size(vec3(, , ), vec3(-1 ,-1 ,-1), -1);\n"
              "return;\n"
              "}\n");
}

TEST(EmitRuleCode, EmptyIsMinusOneAndNeverNumbered)
{
    TestGrammar g;
    // empty gives -1 wherever an id goes and never enters the table. Texture arguments share the
    // symbol numbering, and X is translated to AXIS_X first, so the second and third textures get
    // 1 and 2.
    g.rule("a").then({action(OP_COMP, {name("sidefaces")}, {"empty"}),
                      action(OP_SUBDIV, {name("Y"), value(1)}, {"empty"}),
                      action(OP_REPEAT, {name("Z"), value(2)}, {"empty"}),
                      action(OP_REPLACE, {name("empty")}),
                      action(OP_TEXTURE, {name("empty")}),
                      action(OP_TEXTURE, {name("X")}),
                      action(OP_TEXTURE, {name("brick.bmp")})});
    EXPECT_EQ(ruleCode(g),
              "if (id == 0) {\n"
              "Comp(-1);\n"
              "gReplacements[0] = -1;\n"
              "gSizes[0] = 1;\n"
              "gRel[0] = -1;\n"
              "Subdiv(AXIS_Y, 1);\n"
              "Repeat(AXIS_Z, 2, -1);\n"
              "Replace(-1);\n"
              "Texture(-1);\n"
              "Texture(1);\n"
              "Texture(2);\n"
              "return;\n"
              "}\n");
    EXPECT_EQ(symbolIdTable.idOf.count("empty"), 0u);
    // A texture spelled X is numbered under its translated text.
    EXPECT_EQ(symbolIdTable.name(1), "AXIS_X");
    EXPECT_EQ(symbolIdTable.name(2), "brick.bmp");
}

TEST(EmitRuleCode, GeneratingAgainGivesSameTextAndTable)
{
    TestGrammar g;
    g.rule("lot").then({action(OP_REPLACE, {name("mass")})});
    g.rule("mass").then({action(OP_TEXTURE, {name("wall.bmp")})});
    std::string first = ruleCode(g);
    auto firstIds = symbolIdTable.idOf;
    symbolIdTable.name(7);  // a read-back lookup of an unknown id adds an empty name
    EXPECT_EQ(symbolIdTable.nameOf.size(), 4u);
    // Regenerating rebuilds the table: the extra entry from the lookup of 7 is gone, leaving lot,
    // mass and wall.bmp.
    EXPECT_EQ(ruleCode(g), first);
    EXPECT_EQ(symbolIdTable.idOf, firstIds);
    EXPECT_EQ(symbolIdTable.nameOf.size(), 3u);
    EXPECT_EQ(symbolIdTable.lastId, 2);
}

TEST(SymbolId, NumbersNamesInFirstMentionOrder)
{
    symbolIdTable.clear();
    // Ids follow first mention and are case-sensitive; empty is -1 and does not advance lastId,
    // and an unknown id reads back as an empty name.
    EXPECT_EQ(symbolId("lot"), 0);
    EXPECT_EQ(symbolId("Lot"), 1);
    EXPECT_EQ(symbolId("lot"), 0);
    EXPECT_EQ(symbolId("empty"), -1);
    EXPECT_EQ(symbolIdTable.lastId, 1);
    EXPECT_EQ(symbolIdTable.name(5), "");
}

TEST(WriteGeometryShader, CopiesTemplateWithCodeAtEveryMarker)
{
    namespace fs = std::filesystem;
    const WorkingFolder folder;
    fs::create_directory("shaders");
    // The template holds two markers, one indented with text after it; the expected output shows
    // each whole marker line replaced by the rule code.
    writeText("shaders/geombasis.txt", "void main() {\n  // << rules\n}\n// <<\n");
    TestGrammar g;
    g.rule("lot").then({action(OP_REPLACE, {name("b")})});
    // Only the output path is passed; the template is read from shaders/geombasis.txt, relative to
    // the working folder.
    writeGeometryShader("shaders/autogen.geom", *g.grammar);
    std::string block = "if (id == 0) {\nReplace(1);\nreturn;\n}\n";
    EXPECT_EQ(fileText("shaders/autogen.geom"), "void main() {\n" + block + "}\n" + block);

    // No template: the output is still created, empty.
    fs::remove("shaders/geombasis.txt");
    writeGeometryShader("shaders/autogen.geom", *g.grammar);
    EXPECT_TRUE(fs::exists("shaders/autogen.geom"));
    EXPECT_EQ(fs::file_size("shaders/autogen.geom"), 0u);
}
