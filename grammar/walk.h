// Walks over a grammar's rules, alternatives and actions, within the counts
// each record declares and its capacity, so that a record the parser left
// half made (as a failed load does) is never read past its end.
#pragma once

#include "grammar/model.h"

inline int ruleCountOf(const Grammar& grammar)
{
    return grammar.ruleCount < 0 ? 0 : grammar.ruleCount < MAX_RULES ? grammar.ruleCount : MAX_RULES;
}

// visit(rule, l, list) for every alternative l of every rule, in file order.
template <typename Visit>
void forEachList(const Grammar& grammar, Visit visit)
{
    for (int r = 0; r < ruleCountOf(grammar); ++r) {
        const GrammarRule& rule = grammar.rules[r];
        if (!rule.actionLists)
            continue;
        const int lists = rule.actionLists->listCount < MAX_ALTERNATIVES ? rule.actionLists->listCount
                                                                          : MAX_ALTERNATIVES;
        for (int l = 0; l < lists; ++l)
            visit(rule, l, rule.actionLists->lists[l]);
    }
}

// The number of actions of a list that may be read.
inline int actionCountOf(const ActionList& list)
{
    const int count = list.actionCount < MAX_ACTIONS ? list.actionCount : MAX_ACTIONS;
    return count < 0 ? 0 : count < static_cast<int>(list.actions.size()) ? count
                                                                          : static_cast<int>(list.actions.size());
}

// visit(expression) for every expression the grammar holds: requirements,
// parameters, the arguments of the shapes its actions call, and the
// parameters of the calls inside each of them.
template <typename Visit>
void forEachExpressionIn(const Expression& expression, Visit& visit)
{
    visit(expression);
    for (int i = 0; i < expression.count && i < static_cast<int>(expression.tokens.size()); ++i)
        if (const OperationCall* call = expression.tokens[i].call)
            for (int p = 0; p < call->NumParams && p < MAX_PARAMS; ++p)
                forEachExpressionIn(call->params[p], visit);
}

// visit(rule, action) for every action of every alternative, in file order.
template <typename Visit>
void forEachAction(const Grammar& grammar, Visit visit)
{
    forEachList(grammar, [&](const GrammarRule& rule, int, const ActionList& list) {
        for (int a = 0; a < actionCountOf(list); ++a)
            visit(rule, list.actions[a]);
    });
}

// forEachExpressionIn over the whole grammar, rule by rule in file order.
template <typename Visit>
void forEachExpression(const Grammar& grammar, Visit visit)
{
    for (int r = 0; r < ruleCountOf(grammar); ++r) {
        const GrammarRule& rule = grammar.rules[r];
        forEachExpressionIn(rule.requirement, visit);
        if (!rule.actionLists)
            continue;
        const int lists = rule.actionLists->listCount < MAX_ALTERNATIVES ? rule.actionLists->listCount
                                                                          : MAX_ALTERNATIVES;
        for (int l = 0; l < lists; ++l)
            for (int a = 0; a < actionCountOf(rule.actionLists->lists[l]); ++a) {
                const Action& action = rule.actionLists->lists[l].actions[a];
                for (int p = 0; p < action.NumParams && p < MAX_PARAMS; ++p)
                    forEachExpressionIn(action.params[p], visit);
                for (const std::vector<Expression>& arguments : action.arguments)
                    for (const Expression& argument : arguments)
                        forEachExpressionIn(argument, visit);
            }
    }
}

// The place of the first call of the function the grammar makes, in file
// order; line 0 when it makes none.
inline SourcePos firstCallOf(const Grammar& grammar, int function)
{
    SourcePos first{0, 0};
    forEachExpression(grammar, [&](const Expression& e) {
        for (int i = 0; i < e.count && i < static_cast<int>(e.tokens.size()) && first.line == 0; ++i)
            if (e.tokens[i].op == OP_FUNCTION && e.tokens[i].function == function)
                first = e.at;
    });
    return first;
}
