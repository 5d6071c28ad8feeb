// Grammars built in place for tests that must not depend on the parser:
// tokens, expressions, actions and rules as the parser would store them.
#pragma once

#include "grammar/model.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

inline ExprToken number(float value, int kind = Number)
{
    ExprToken t{};
    t.kind = kind;
    t.value = value;
    return t;
}
inline ExprToken relative(float value) { return number(value, RelativeNumber); }
inline ExprToken variable(const char* name)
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

inline Expression expr(std::vector<ExprToken> tokens)
{
    Expression e{};
    for (const ExprToken& t : tokens)
        e.tokens[e.count++] = t;
    return e;
}

// A token of kind Call owning rand(low, high).
inline ExprToken randCall(Expression low, Expression high)
{
    ExprToken t{};
    t.kind = Call;
    t.call = new OperationCall{};
    t.call->ID = OP_RAND;
    t.call->params[0] = low;
    t.call->params[1] = high;
    t.call->NumParams = 2;
    return t;
}

inline Action action(int id, std::vector<Expression> params, std::vector<const char*> successors = {})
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
struct TestGrammar {
    std::unique_ptr<Grammar> grammar = std::make_unique<Grammar>();

    ~TestGrammar()
    {
        for (int r = 0; r < grammar->ruleCount; r++)
            releaseRule(grammar->rules[r]);
    }

    // One alternative per entry: its stored probability and its actions.
    TestGrammar& rule(const char* predecessor,
                      std::vector<std::pair<float, std::vector<Action>>> alternatives,
                      Expression requirement = {})
    {
        GrammarRule& rule = grammar->rules[grammar->ruleCount++];
        std::snprintf(rule.predecessor, NAME_SIZE, "%s", predecessor);
        rule.requirement = requirement;
        rule.actionLists = new ActionListSet{};
        for (const auto& [probability, actions] : alternatives) {
            ActionList& list = rule.actionLists->lists[rule.actionLists->listCount++];
            list.probability = probability;
            for (const Action& a : actions)
                list.actions[list.actionCount++] = a;
        }
        return *this;
    }
};

