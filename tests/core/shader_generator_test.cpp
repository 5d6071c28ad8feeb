#include "gpu/shader_generator.h"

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

static std::string ruleCode(const TestGrammar& g)
{
    std::ostringstream out;
    emitRuleCode(*g.grammar, out);
    return out.str();
}


TEST(ExpressionToGlsl, TranslatesPostfixToParenthesisedInfix)
{
    struct Case {
        std::vector<ExprToken> tokens;
        const char* text;
    } cases[] = {
        {{variable("Scope.sx"), number(2), op('/')}, "(currSize[0]/2)"},
        {{variable("Scope.sy"), number(10), op('>')}, "(currSize[1]>10)"},
        {{variable("Scope.px"), variable("Scope.rz"), op('<')}, "(currPosition[0]<currRotation[2])"},
        {{number(2.5f), number(1.0f / 3), op('*'), relative(20), op('+')}, "((2.5*0.333333)+20)"},
        {{variable("X")}, "AXIS_X"},
        {{variable("Z")}, "AXIS_Z"},
        {{variable("empty")}, "-1"},
        {{variable("height")}, "height"},
        {{number(1e-7f)}, "1e-07"},
        {{}, ""},
        // A draw's bounds are translated recursively, whatever they hold.
        {{randCall(expr({number(8)}), expr({variable("Scope.sy"), number(2), op('*')}))},
         "rand(8, (currSize[1]*2))"},
        // Approximate equality as the processor tests it; NaN counts as different.
        {{variable("Scope.sx"), number(10), op('=')}, "(abs(currSize[0]-10)<0.0001)"},
        {{variable("Scope.sx"), number(10), op('!')}, "(!(abs(currSize[0]-10)<0.0001))"},
        // A truth value in arithmetic is 1.0 or -1.0, as on the processor.
        {{number(1), number(2), op('<'), number(3), op('*')}, "(((1<2)?1.0:-1.0)*3)"},
        // Two whole numbers must not divide as integers.
        {{number(1), number(2), op('/')}, "(float(1)/2)"},
        // Minus a negative constant is no decrement.
        {{variable("Scope.sx"), number(-3), op('-')}, "(currSize[0]- -3)"},
        // Malformed postfix: missing operands read as 0, nothing outside the stack.
        {{op('+')}, "(0+0)"},
        {{number(4), op('*')}, "(0*4)"},
    };
    for (Case& c : cases) {
        Expression e = expr(c.tokens);
        EXPECT_EQ(expressionToGlsl(e), c.text);
        releaseExpression(e);
    }
}

TEST(EmitRuleCode, DeterministicRuleRunsItsActionsThenReturns)
{
    TestGrammar g;
    g.rule("lot", {{0.0f,
                    {action(OP_SIZE, {expr({number(20)}), expr({number(12)}), expr({number(20)})},
                            {"mass"}),
                     action(OP_TRANSLATE, {expr({number(0)}), expr({number(0)}), expr({number(-0.1f)})}),
                     action(OP_RX, {expr({number(90)})}), action(OP_RY, {expr({number(45)})}),
                     action(OP_RZ, {expr({number(-30)})}), action(OP_PUSH, {}),
                     action(OP_POP, {}), action(OP_MODEL, {}),
                     action(OP_ASSIGN, {expr({variable("h")}), expr({number(3)})})}}});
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
    EXPECT_EQ(symbolIdTable.name(0), "lot");
    EXPECT_EQ(symbolIdTable.name(1), "mass");
    EXPECT_EQ(symbolIdTable.lastId, 1);
}

TEST(EmitRuleCode, RequirementAndTwoAlternatives)
{
    TestGrammar g;
    Expression wide = expr({variable("Scope.sx"), number(10), op('>')});
    g.rule("facade",
           {{0.3f, {action(OP_REPEAT, {expr({variable("X")}), expr({number(3)})}, {"wall"})}},
            {1.0f, {action(OP_COMP, {expr({variable("sidefaces")})}, {"face"})}}},
           wide);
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
    g.rule("a", {{0.0f, {action(OP_REPLACE, {expr({variable("b")})})}}},
           expr({variable("Scope.sy")}));
    EXPECT_EQ(ruleCode(g), "if (id == 0) {\nif ((currSize[1]>0.0)){\nReplace(1);\nreturn;\n}\n}\n");
}

TEST(EmitRuleCode, FirstAlternativeWithoutProbabilityRunsAlone)
{
    TestGrammar g;
    g.rule("a", {{0.0f, {action(OP_REPLACE, {expr({variable("b")})})}},
                 {0.5f, {action(OP_REPLACE, {expr({variable("c")})})}}});
    EXPECT_EQ(ruleCode(g), "if (id == 0) {\nReplace(1);\nreturn;\n}\n");
}

TEST(EmitRuleCode, SubdivWritesOneEntryPerPartThenTheCall)
{
    TestGrammar g;
    g.rule("floor", {{0.0f,
                      {action(OP_SUBDIV, {expr({variable("X")}), expr({relative(0.5f)}), expr({number(3)})},
                              {"a", "b"})}}});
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
    g.rule("a", {{0.0f,
                  {action(OP_SIZE, {expr({relative(0.5f)}), expr({number(10)}), expr({relative(1)})}),
                   action(OP_SIZE, {expr({relative(1)}), expr({relative(2)}), expr({number(1)})},
                          {"b"}),
                   action(OP_SIZE, {})}}});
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
    g.rule("a", {{0.0f,
                  {action(OP_COMP, {expr({variable("sidefaces")})}, {"empty"}),
                   action(OP_SUBDIV, {expr({variable("Y")}), expr({number(1)})}, {"empty"}),
                   action(OP_REPEAT, {expr({variable("Z")}), expr({number(2)})}, {"empty"}),
                   action(OP_REPLACE, {expr({variable("empty")})}),
                   action(OP_TEXTURE, {expr({variable("empty")})}),
                   action(OP_TEXTURE, {expr({variable("X")})}),
                   action(OP_TEXTURE, {expr({variable("brick.bmp")})})}}});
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
    g.rule("lot", {{0.0f, {action(OP_REPLACE, {expr({variable("mass")})})}}})
        .rule("mass", {{0.0f, {action(OP_TEXTURE, {expr({variable("wall.bmp")})})}}});
    std::string first = ruleCode(g);
    auto firstIds = symbolIdTable.idOf;
    symbolIdTable.name(7);  // a read-back lookup of an unknown id adds an empty name
    EXPECT_EQ(symbolIdTable.nameOf.size(), 4u);
    EXPECT_EQ(ruleCode(g), first);
    EXPECT_EQ(symbolIdTable.idOf, firstIds);
    EXPECT_EQ(symbolIdTable.nameOf.size(), 3u);
    EXPECT_EQ(symbolIdTable.lastId, 2);
}

TEST(SymbolId, NumbersNamesInFirstMentionOrder)
{
    symbolIdTable.clear();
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
    fs::path dir = fs::temp_directory_path() / ("marrowick_gen_" + std::to_string(getpid()));
    fs::create_directories(dir / "shaders");
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    {
        std::ofstream("shaders/geombasis.txt") << "void main() {\n  // << rules\n}\n// <<\n";
    }
    TestGrammar g;
    g.rule("lot", {{0.0f, {action(OP_REPLACE, {expr({variable("b")})})}}});
    writeGeometryShader("shaders/autogen.geom", *g.grammar);
    std::stringstream written;
    written << std::ifstream("shaders/autogen.geom").rdbuf();
    std::string block = "if (id == 0) {\nReplace(1);\nreturn;\n}\n";
    EXPECT_EQ(written.str(), "void main() {\n" + block + "}\n" + block);

    // No template: the output is still created, empty.
    fs::remove("shaders/geombasis.txt");
    writeGeometryShader("shaders/autogen.geom", *g.grammar);
    EXPECT_TRUE(fs::exists("shaders/autogen.geom"));
    EXPECT_EQ(fs::file_size("shaders/autogen.geom"), 0u);
    fs::current_path(previous);
    fs::remove_all(dir);
}
