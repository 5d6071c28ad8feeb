// Grammars for tests: built in place as the parser would store them (for
// tests that must not depend on the parser), or parsed from text.
//
//   TestGrammar g;
//   g.rule("lot").then({action(OP_SIZE, {value(10), value(6), value(8)}, {"mass"})});
//   g.rule("mass", expr({var("Scope.sx"), num(5), op('>')}))
//       .then({action(OP_REPLACE, {name("wide")})}, 0.3f, 2)  // attribute site 2
//       .then({action(OP_REPLACE, {name("narrow")})}, 1.0f);
#pragma once

#include "grammar/model.h"
#include "grammar/parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Expression tokens.
inline ExprToken num(float value)
{
    ExprToken t{};
    t.kind = Number;
    t.value = value;
    return t;
}
inline ExprToken rel(float value)  // 2^
{
    ExprToken t = num(value);
    t.kind = RelativeNumber;
    return t;
}
inline ExprToken var(const char* name)
{
    ExprToken t{};
    t.kind = Variable;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    return t;
}
inline ExprToken op(char c)
{
    ExprToken t{};
    t.op = c;
    return t;
}

// Expressions: postfix tokens, or one number or one name.
inline Expression expr(const std::vector<ExprToken>& tokens)
{
    Expression e{};
    for (const ExprToken& t : tokens)
        e.tokens.push_back(t), ++e.count;
    return e;
}
inline Expression value(float v) { return expr({num(v)}); }
inline Expression name(const char* n) { return expr({var(n)}); }

// A token of kind Call owning rand(low, high) at an attribute site; released
// with the expression or action that holds it.
inline ExprToken randCall(const Expression& low, const Expression& high, int attributeIndex = 0)
{
    ExprToken t{};
    t.kind = Call;
    t.call = new OperationCall{};
    t.call->ID = OP_RAND;
    t.call->params[0] = low;
    t.call->params[1] = high;
    t.call->NumParams = 2;
    t.call->attributeIndex = attributeIndex;
    return t;
}
inline ExprToken randCall(float low, float high, int attributeIndex = 0)
{
    return randCall(value(low), value(high), attributeIndex);
}

inline Action action(OperationId id, const std::vector<Expression>& params,
                     const std::vector<const char*>& successors = {})
{
    Action a{};
    a.ID = id;
    for (const Expression& p : params)
        a.params[a.NumParams++] = p;
    for (const char* s : successors)
        std::snprintf(a.successors[a.NumRep++], SUCCESSOR_SIZE, "%s", s);
    return a;
}

// A grammar built in place, released with its rules.
class TestGrammar {
public:
    TestGrammar() : grammar(std::make_unique<Grammar>()) {}
    ~TestGrammar()
    {
        for (int r = 0; r < grammar->ruleCount; ++r)
            releaseRule(grammar->rules[r]);
    }
    TestGrammar(const TestGrammar&) = delete;
    TestGrammar& operator=(const TestGrammar&) = delete;

    // A rule for the predecessor; its alternatives follow with then().
    TestGrammar& rule(const char* predecessor, const Expression& requirement = {})
    {
        GrammarRule& r = grammar->rules[grammar->ruleCount++];
        std::snprintf(r.predecessor, NAME_SIZE, "%s", predecessor);
        r.requirement = requirement;
        r.actionLists = new ActionListSet{};
        return *this;
    }

    // An alternative of the last rule with its cumulative probability; a
    // first alternative with a probability other than 0 makes the rule a
    // choice, drawn at the attribute site given.
    TestGrammar& then(const std::vector<Action>& actions, float probability = 0,
                      int attributeIndex = 0)
    {
        ActionListSet& set = *grammar->rules[grammar->ruleCount - 1].actionLists;
        ActionList& list = set.lists[set.listCount++];
        for (const Action& a : actions)
            list.actions.push_back(a), ++list.actionCount;
        list.probability = probability;
        if (set.listCount == 1)
            set.attributeIndex = attributeIndex;
        return *this;
    }

    std::unique_ptr<Grammar> grammar;
};

// The text as an open, rewound file: the scanner's and parser's input.
inline std::FILE* textFile(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// One parse of a text: its status, what it printed and what it built.
struct Parsed {
    int status = -1;
    std::string output;
    Grammar grammar{};

    explicit Parsed(const std::string& text)
    {
        std::FILE* file = textFile(text);
        testing::internal::CaptureStdout();
        status = parseGrammar(file, grammar);
        output = testing::internal::GetCapturedStdout();
        std::fclose(file);
    }
    ~Parsed()
    {
        for (int i = 0; i < grammar.ruleCount; ++i)
            releaseRule(grammar.rules[i]);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    const ActionListSet& alternatives(int rule) const { return *grammar.rules[rule].actionLists; }
    const Action& action(int rule, int list, int index) const
    {
        return grammar.rules[rule].actionLists->lists[list].actions[index];
    }
};
