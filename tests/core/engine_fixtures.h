// Helpers for engine tests: grammar records built by hand, a fresh engine
// state, a scratch working directory and a generator seeded to a chosen draw.
#pragma once

#include "engine/commands.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/view_state.h"
#include "grammar/loader.h"
#include "engine/random.h"
#include "rules/decision_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

inline ExprToken num(float v)
{
    ExprToken t = {};
    t.kind = Number;
    t.value = v;
    return t;
}

inline ExprToken rel(float v)
{
    ExprToken t = num(v);
    t.kind = RelativeNumber;
    return t;
}

inline ExprToken var(const char* name)
{
    ExprToken t = {};
    t.kind = Variable;
    std::strncpy(t.name, name, NAME_SIZE - 1);
    return t;
}

inline ExprToken op(char c)
{
    ExprToken t = {};
    t.op = c;
    return t;
}

inline Expression expr(std::initializer_list<ExprToken> tokens)
{
    Expression e = {};
    for (const ExprToken& t : tokens)
        e.tokens[e.count++] = t;
    return e;
}

// A rand(low, high) call token at an attribute site; released by
// releaseExpression() of the expression that holds it.
inline ExprToken randCall(float low, float high, int attributeIndex)
{
    ExprToken t = {};
    t.kind = Call;
    t.call = new OperationCall();
    t.call->ID = OP_RAND;
    t.call->params[0] = expr({num(low)});
    t.call->params[1] = expr({num(high)});
    t.call->NumParams = 2;
    t.call->attributeIndex = attributeIndex;
    return t;
}

inline Action action(OperationId id, std::initializer_list<Expression> params,
                     std::initializer_list<const char*> successors = {})
{
    Action a = {};
    a.ID = id;
    for (const Expression& p : params)
        a.params[a.NumParams++] = p;
    for (const char* s : successors)
        std::strncpy(a.successors[a.NumRep++], s, SUCCESSOR_SIZE - 1);
    return a;
}

inline BuildingComponent box(float px, float py, float pz, float sx, float sy, float sz,
                             const char* symbol = "A")
{
    BuildingComponent c;
    c.symbol = symbol;
    const float p[3] = {px, py, pz}, s[3] = {sx, sy, sz};
    for (int k = 0; k < 3; ++k) {
        c.position[k] = p[k];
        c.size[k] = s[k];
    }
    return c;
}

// A grammar built by hand, released when the builder goes.
class GrammarBuilder {
public:
    GrammarBuilder() : grammar(new Grammar()) {}
    ~GrammarBuilder()
    {
        for (int i = 0; i < grammar->ruleCount; ++i)
            releaseRule(grammar->rules[i]);
    }

    // A rule for the predecessor; its first alternative follows.
    GrammarBuilder& rule(const char* predecessor, Expression requirement = {})
    {
        GrammarRule& r = grammar->rules[grammar->ruleCount++];
        std::strncpy(r.predecessor, predecessor, NAME_SIZE - 1);
        r.requirement = requirement;
        r.actionLists = new ActionListSet();
        return *this;
    }

    // An alternative of the last rule with its cumulative probability; a
    // first alternative with probability other than 0 numbers the rule's site.
    GrammarBuilder& then(std::initializer_list<Action> actions, float probability = 0,
                         int attributeIndex = 0)
    {
        ActionListSet& set = *grammar->rules[grammar->ruleCount - 1].actionLists;
        ActionList& list = set.lists[set.listCount++];
        for (const Action& a : actions)
            list.actions[list.actionCount++] = a;
        list.probability = probability;
        if (set.listCount == 1)
            set.attributeIndex = attributeIndex;
        return *this;
    }

    std::unique_ptr<Grammar> grammar;
};

// A seed whose first draw of nextRandom() is g.
inline unsigned seedGiving(int g)
{
    for (unsigned seed = 0;; ++seed) {
        seedRandom(seed);
        if (nextRandom() == g) {
            seedRandom(seed);
            return seed;
        }
    }
}

// The engine's process-wide state as at start-up, with the operation table
// filled and the generator seeded; restored afterwards for the next test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillOperationTable();
        seedRandom(12345);
        learningEnabled = true;
        decisionRulesEnabled = false;
        decisionRules.clear();
        ScopeVariables.clear();
        scopeStack.clear();
        buildings.clear();
        currentComponent = nullptr;
        derivationLimits = DerivationLimits();
        clearGrammar();
        grammarFileName.clear();
        attributeCount = 0;
        texturesOn = lightsOn = linesOn = true;
        glowOn = zoomMode = false;
        resetView();
    }
    void TearDown() override { SetUp(); }
};

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the test inside a fresh temporary directory, so that files such as
// out.arff and temp.txt of parallel test processes never meet.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        char pattern[] = "/tmp/marrowick-test-XXXXXX";
        path = mkdtemp(pattern);
        char* cwd = getcwd(nullptr, 0);
        previous = cwd;
        std::free(cwd);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~ScratchDirectory()
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;

private:
    std::string previous;
};
