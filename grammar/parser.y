/* Grammar parser: LALR(1) over the scanner's tokens, building the Grammar
 * records bottom-up. Expressions come out in postfix order because every
 * operator production appends its operator after both operands' tokens. */

%code requires {
#include "grammar/model.h"
}

%code {
#include "grammar/diagnostics.h"
#include "grammar/parser.h"
#include "grammar/attribute_sites.h"
#include "grammar/made_symbols.h"
#include "grammar/scanner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define yylex nextToken

/* Room for 200 states, doubled as needed up to 10000: only very deep
 * parentheses get near it. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static Grammar* parseResult;  /* receives the rules of the "end" production */
static std::vector<std::string> ruleParameters;  /* of the rule being read, from its head on */
static ParseError* parseError; /* receives the place of a failure; may be null */

static SourcePos place(const YYLTYPE& location)
{
    return SourcePos{location.first_line, location.first_column};
}

/* Every failure goes through here: the one line the failure always printed
 * ("syntax error", "memory exhausted", a capacity line), and for the caller
 * the place and what went wrong there. */
static void fail(const YYLTYPE& location, const std::string& line, const std::string& detail)
{
    std::printf("%s\n", line.c_str());
    if (parseError)
        *parseError = ParseError{place(location), detail, ""};
}

/* Only "memory exhausted" arrives here, at the token being read: syntax
 * errors go to yyreport_syntax_error. */
static void yyerror(const char* message)
{
    fail(yylloc, message, "parentheses nested too deeply");
}

/* The one form of every capacity message: "too many rules (limit is 80)",
 * "name too long: facade_with_balcony (limit is 15 characters)". */
static void limitError(const YYLTYPE& location, const std::string& what, int limit, const char* unit = "")
{
    const std::string line = what + " (limit is " + std::to_string(limit) + unit + ")";
    fail(location, line, line);
}

/* Copy an identifier into a name field of `size` bytes, or report it. */
static bool copyName(char* field, int size, const char* name, const YYLTYPE& location)
{
    if (std::strlen(name) >= static_cast<size_t>(size)) {
        limitError(location, std::string("name too long: ") + name, size - 1, " characters");
        return false;
    }
    std::strcpy(field, name);
    return true;
}

/* left := left right op, moving the tokens (and their call copies) of right;
 * the operator is written at `location`. */
static bool appendOperator(Expression& left, Expression& right, char op, const YYLTYPE& location)
{
    if (left.count + right.count + 1 > MAX_TOKENS) {
        limitError(location, "too many tokens in an expression", MAX_TOKENS);
        return false;
    }
    left.tokens.resize(left.count + right.count + 1);
    for (int i = 0; i < right.count; ++i)
        left.tokens[left.count++] = right.tokens[i];
    right.count = 0;
    right.tokens.clear();
    ExprToken& token = left.tokens[left.count++];
    token = ExprToken{};
    token.op = op;
    return true;
}

static Expression* binary(Expression* left, Expression* right, char op, const YYLTYPE& location)
{
    bool ok = appendOperator(*left, *right, op, location);
    releaseExpression(*right);
    delete right;
    if (ok)
        return left;
    releaseExpression(*left);
    delete left;
    return nullptr;
}

static Expression* operand(int kind, const YYLTYPE& location)
{
    Expression* e = new Expression();
    e->count = 1;
    e->tokens.resize(1);
    e->tokens[0].kind = kind;
    e->at = place(location);
    return e;
}

/* A random choice takes the next attribute site when its construct ends. */
static int nextAttribute()
{
    return attributeCount++;
}

/* An Action holding the call's fields; the call's parameters move into it. */
static Action* withCall(Action* action, OperationCall* call)
{
    static_cast<OperationCall&>(*action) = *call;
    delete call;
    return action;
}

/* A rule's head: its predecessor and its parameters, which the names of
 * its requirement and actions are read against from here on. Null after a
 * message when the name is too long or a parameter is named twice. */
static GrammarRule* ruleHead(char* name, const YYLTYPE& nameLocation, std::vector<std::string>* parameters)
{
    GrammarRule* rule = new GrammarRule();
    rule->at = place(nameLocation);
    bool named = copyName(rule->predecessor, NAME_SIZE, name, nameLocation);
    std::free(name);
    if (parameters) {
        rule->parameters = std::move(*parameters);
        delete parameters;
    }
    ruleParameters = rule->parameters;
    if (!named) {
        releaseRule(*rule);
        delete rule;
        return nullptr;
    }
    return rule;
}

/* A rule from its head and the rest, which it takes over. The rule's
 * choice is numbered last, after every rand inside it. */
static GrammarRule* makeRule(GrammarRule* rule, Expression* requirement, ActionListSet* alternatives)
{
    rule->actionLists = alternatives;
    if (requirement) {
        rule->requirement = *requirement;
        delete requirement;
    }
    if (alternatives->lists[0].probability != 0.0f)
        alternatives->attributeIndex = nextAttribute();
    return rule;
}

/* A successor written in braces, as a name or as a call name(arguments),
 * added to the action; false after a message. */
static bool addSuccessor(Action* action, char* name, const YYLTYPE& location, OperationCall* arguments)
{
    bool ok = action->NumRep < MAX_SUCCESSORS;
    if (!ok)
        limitError(location, "too many successor names", MAX_SUCCESSORS);
    else
        ok = copyName(action->successors[action->NumRep], SUCCESSOR_SIZE, name, location);
    std::free(name);
    for (int p = 0; ok && arguments && p < arguments->NumParams; ++p)
        if (arguments->params[p].count > 0 && arguments->params[p].tokens[0].kind == FaceChoice) {
            fail(location, "syntax error", "a shape's arguments are values, not faces");
            ok = false;
        }
    if (ok) {
        action->successorAt[action->NumRep] = place(location);
        if (arguments)
            action->arguments[action->NumRep].assign(arguments->params, arguments->params + arguments->NumParams);
        ++action->NumRep;
    } else if (arguments) {
        releaseCall(*arguments);
    }
    delete arguments;
    return ok;
}

/* "1 argument", "2 arguments" */
static std::string counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

/* Every shape is made with as many arguments as the rules of its symbol
 * take: all the rules of a symbol take the same number, the lot and the
 * shapes the operations name themselves take none, and a name written
 * without arguments gives none. False after a message at the first place
 * that does not fit. */
static bool checkArities(const Grammar& grammar)
{
    struct Takes {
        const GrammarRule* rule;  /* the first rule of the symbol */
    };
    std::map<std::string, Takes> takes;
    auto failAt = [](SourcePos at, const std::string& detail) {
        YYLTYPE location{at.line, at.column, at.line, at.column};
        fail(location, detail, detail);
        return false;
    };
    for (int r = 0; r < grammar.ruleCount; ++r) {
        const GrammarRule& rule = grammar.rules[r];
        const auto known = takes.emplace(rule.predecessor, Takes{&rule}).first->second.rule;
        if (known->parameters.size() != rule.parameters.size())
            return failAt(rule.at, std::string("'") + rule.predecessor + "' takes "
                              + counted(known->parameters.size(), "parameter", "parameters") + " in its rule on line "
                              + std::to_string(known->at.line) + ", but " + std::to_string(rule.parameters.size())
                              + " here: every rule of a shape takes the same");
    }
    auto given = [&](const std::string& name, size_t count, SourcePos at) {
        const auto found = takes.find(name);
        const size_t wanted = found == takes.end() ? 0 : found->second.rule->parameters.size();
        if (count == wanted || name == NOTHING_SYMBOL)
            return true;
        std::string names;
        if (found != takes.end())
            for (const std::string& parameter : found->second.rule->parameters)
                names += (names.empty() ? " (" : ", ") + parameter;
        return failAt(at, "'" + name + "' is made with " + counted(count, "argument", "arguments") + " here, but "
                              + (wanted == 0 ? std::string("its rules take none")
                                             : "its rules take " + std::to_string(wanted) + names + ")"));
    };
    const auto lot = takes.find(AXIOM_SYMBOL);
    if (lot != takes.end() && !lot->second.rule->parameters.empty())
        return failAt(lot->second.rule->at, std::string("'") + AXIOM_SYMBOL
                          + "' is where every building starts, made with no arguments: its rules take none");
    bool ok = true;
    for (int r = 0; r < grammar.ruleCount && ok; ++r) {
        const ActionListSet& set = *grammar.rules[r].actionLists;
        for (int l = 0; l < set.listCount && ok; ++l)
            for (int a = 0; a < set.lists[l].actionCount && ok; ++a) {
                const Action& action = set.lists[l].actions[a];
                for (int k = 0; k < action.NumRep && ok; ++k)
                    ok = given(action.successors[k], action.arguments[k].size(), action.successorAt[k]);
                for (const MadeSymbol& made : madeSymbols(action)) {
                    bool written = false;
                    for (int k = 0; k < action.NumRep; ++k)
                        written = written || made.name == action.successors[k];
                    if (ok && !written)
                        ok = given(made.name, 0, made.at);
                }
            }
    }
    return ok;
}

static void releaseGrammar(Grammar* grammar)
{
    for (int i = 0; i < grammar->ruleCount; ++i)
        releaseRule(grammar->rules[i]);
    delete grammar;
}

/* A unary operator after its operand's tokens. A minus before a lone number
 * makes a negative number, as "~" does. */
static Expression* unary(Expression* operand, char op, const YYLTYPE& location)
{
    ExprToken& first = operand->tokens[0];
    if (op == OP_NEGATE && operand->count == 1 && first.op == 0
        && (first.kind == Number || first.kind == RelativeNumber)) {
        first.value = -first.value;
        return operand;
    }
    Expression none{};
    if (!appendOperator(*operand, none, op, location)) {
        releaseExpression(*operand);
        delete operand;
        return nullptr;
    }
    return operand;
}

/* The operation a word may misspell, when one is near enough. */
static std::string nearOperation(const std::string& word)
{
    std::vector<std::string> keywords;
    for (const char* keyword : OPERATION_KEYWORDS)
        if (std::isalpha(static_cast<unsigned char>(keyword[0])))
            keywords.push_back(keyword);
    return nearestName(word, keywords);
}

/* "sqrt, sin, ... and randn": the functions an expression may call. */
static std::string knownFunctions()
{
    std::string names;
    for (int f = 0; f < MATH_FUNCTION_COUNT; ++f)
        names += std::string(MATH_FUNCTIONS[f].name) + ", ";
    return names.substr(0, names.size() - 2) + " and randn";
}

/* randn "(" mean "," sd ")": a normal draw, a random site as rand is, its
 * call taking over the arguments. */
static Expression* normalDraw(const YYLTYPE& nameLocation, OperationCall* arguments)
{
    if (arguments->NumParams != 2) {
        fail(nameLocation, "syntax error", "randn takes 2 arguments, the mean and the standard deviation");
        releaseCall(*arguments);
        delete arguments;
        return nullptr;
    }
    arguments->ID = OP_RAND;
    arguments->normal = true;
    arguments->at = place(nameLocation);
    arguments->attributeIndex = nextAttribute();
    Expression* e = operand(Call, nameLocation);
    e->tokens[0].call = arguments;
    return e;
}

/* name "(" arguments ")": the arguments' tokens in order, then the function;
 * arguments that may be left out and are read 0 where they are.
 * An unknown name may misspell rand, or an operation written inside an
 * expression: the hint names it. */
static Expression* function(char* name, const YYLTYPE& nameLocation, OperationCall* arguments)
{
    if (std::strcmp(name, "randn") == 0) {
        std::free(name);
        return normalDraw(nameLocation, arguments);
    }
    const int f = mathFunctionNamed(name);
    std::string problem, hint;
    if (f < 0) {
        problem = std::string("unknown function '") + name + "': " + knownFunctions() + " are known";
        if (!nearOperation(name).empty())
            hint = notAHint(name, "an operation", nearOperation(name));
    }
    else if (arguments->NumParams < MATH_FUNCTIONS[f].fewest || arguments->NumParams > MATH_FUNCTIONS[f].arity) {
        const int arity = MATH_FUNCTIONS[f].arity, fewest = MATH_FUNCTIONS[f].fewest;
        problem = std::string(name) + " takes " + (fewest < arity ? std::to_string(fewest) + " to " : "")
            + std::to_string(arity) + (arity == 1 ? " argument" : " arguments");
    }
    std::free(name);
    Expression* e = nullptr;
    if (problem.empty()) {
        e = new Expression();
        e->at = place(nameLocation);
        for (int i = 0; i < MATH_FUNCTIONS[f].arity && e; ++i) {
            Expression zero{};
            zero.count = 1;
            zero.tokens.resize(1);
            zero.tokens[0].kind = Number;
            Expression& argument = i < arguments->NumParams ? arguments->params[i] : zero;
            if (e->count + argument.count > MAX_TOKENS) {
                limitError(nameLocation, "too many tokens in an expression", MAX_TOKENS);
                releaseExpression(*e);
                delete e;
                e = nullptr;
                break;
            }
            e->tokens.resize(e->count + argument.count);
            for (int t = 0; t < argument.count; ++t)
                e->tokens[e->count++] = argument.tokens[t];
            argument.count = 0;
            argument.tokens.clear();
        }
        if (e) {
            Expression none{};
            if (appendOperator(*e, none, OP_FUNCTION, nameLocation)) {
                e->tokens[e->count - 1].function = f;
            } else {
                releaseExpression(*e);
                delete e;
                e = nullptr;
            }
        }
    } else {
        fail(nameLocation, "syntax error", problem);
        if (parseError)
            parseError->hint = hint;
    }
    releaseCall(*arguments);
    delete arguments;
    return e;
}

/* "face: name | name": a FaceChoice token, then the names as Variable
 * tokens until the action takes them into its successors. */
static Expression* faceChoice(char* face, const YYLTYPE& faceLocation, Expression* names)
{
    const FaceSelector* selector = faceSelectorNamed(face);
    const int count = names->count;
    std::string problem;
    if (!selector)
        problem = std::string("unknown face '") + face
            + "': front, back, left, right, top, bottom, side or all";
    else if (count != 1 && count != selector->count)
        problem = std::string("'") + face + "' has " + std::to_string(selector->count)
            + " faces: name one shape for all of them or one for each";
    if (!problem.empty()) {
        std::free(face);
        fail(faceLocation, "syntax error", problem);
        releaseExpression(*names);
        delete names;
        return nullptr;
    }
    Expression* e = operand(FaceChoice, faceLocation);
    std::strcpy(e->tokens[0].name, face);  /* a selector's name is short */
    std::free(face);
    e->tokens[0].value = static_cast<float>(count);
    e->tokens.insert(e->tokens.end(), names->tokens.begin(), names->tokens.begin() + count);
    e->count += count;
    delete names;
    return e;
}

/* What an action needs beyond its syntax. Roof's first word is its type.
 * Comp's face choices become its successors, in order: each choice keeps
 * only its selector. Faces are chosen in Comp alone, and not besides braces
 * or other parameters. */
static bool finishAction(Action& action, bool braces, const YYLTYPE& location)
{
    if (action.ID == OP_ROOF
        && (action.NumParams == 0 || action.params[0].count != 1 || action.params[0].tokens[0].kind != Variable
            || roofTypeNamed(firstName(action.params[0])) < 0)) {
        fail(location, "syntax error", "Roof needs its type first: gable, hip, shed, pyramid or flat");
        return false;
    }
    int choices = 0;
    for (int p = 0; p < action.NumParams; ++p)
        choices += action.params[p].count > 0 && action.params[p].tokens[0].kind == FaceChoice;
    if (choices == 0)
        return true;
    const char* problem = action.ID != OP_COMP ? "only Comp chooses faces"
        : choices != action.NumParams ? "Comp takes faces or the word sidefaces, not both"
        : braces ? "Comp with faces names its shapes after each face, not in braces"
                 : nullptr;
    if (problem) {
        fail(location, "syntax error", problem);
        return false;
    }
    for (int p = 0; p < action.NumParams; ++p) {
        Expression& choice = action.params[p];
        for (int k = 1; k < choice.count; ++k) {
            if (action.NumRep == MAX_SUCCESSORS) {
                limitError(location, "too many successor names", MAX_SUCCESSORS);
                return false;
            }
            std::strcpy(action.successors[action.NumRep], choice.tokens[k].name);
            action.successorAt[action.NumRep++] = choice.at;
        }
        choice.count = 1;
        choice.tokens.resize(1);
    }
    return true;
}

/* An action being collected is released when the parse stops inside it. */
#define ABORT_ACTION(action) \
    do { releaseAction(*(action)); delete (action); YYABORT; } while (0)

#define BINARY(result, left, right, op, location) \
    do { if (!((result) = binary((left), (right), (op), (location)))) YYABORT; } while (0)
}

/* Syntax errors are worded here: "syntax error" as always, and for the
 * located line what was found and what the parser expected instead. */
%define parse.error custom
%locations


%union {
    int id;                  /* OPERATION: operation id */
    char* text;              /* IDENTIFIER: owned copy of the text */
    float number;            /* NUMBER */
    Expression* expr;
    OperationCall* call;     /* also a paramList being collected */
    Action* action;          /* also a nameList being collected */
    ActionList* list;
    ActionListSet* set;
    GrammarRule* rule;
    Grammar* grammar;
    std::vector<std::string>* names;  /* a rule's parameters being collected */
}

%token <id> OPERATION 258
%token <text> IDENTIFIER 259
%token RESERVED_260 260 RESERVED_261 261  /* kept free; never produced */
%token <number> NUMBER 262
%token END_OF_GRAMMAR 64 ARROW 126
%token AND 263 OR 264

%left OR
%left AND
%left '<' '>' '=' '!'
%left '+' '-'
%left '*' '/'
%right UNARY

%type <expr> expression operand faceChoice faceNames
%type <call> call paramList
%type <action> action nameList
%type <list> actionSequence
%type <set> alternatives
%type <rule> rule ruleHead
%type <names> parameterNames
%type <grammar> ruleList

%destructor { std::free($$); } <text>
%destructor { releaseExpression(*$$); delete $$; } <expr>
%destructor { releaseCall(*$$); delete $$; } <call>
%destructor { releaseAction(*$$); delete $$; } <action>
%destructor { delete $$; } <names>
%destructor { releaseActionList(*$$); delete $$; } <list>
%destructor { releaseActionListSet(*$$); delete $$; } <set>
%destructor { releaseRule(*$$); delete $$; } <rule>
%destructor { releaseGrammar($$); } <grammar>

%expect 0

%%

/* grammarFile -> ruleList "end". Accept at once: the state after "end"
 * reduces by default, so the token after it is never requested. */
grammarFile
    : ruleList END_OF_GRAMMAR {
          if (!checkArities(*$1)) { releaseGrammar($1); YYABORT; }
          *parseResult = *$1;
          delete $1;
          YYACCEPT;
      }
    ;

/* ruleList -> ruleList rule | rule */
ruleList
    : ruleList rule {
          if ($1->ruleCount == MAX_RULES) {
              limitError(@2, "too many rules", MAX_RULES);
              releaseGrammar($1);
              releaseRule(*$2);
              delete $2;
              YYABORT;
          }
          $1->rules[$1->ruleCount++] = *$2;
          delete $2;
          $$ = $1;
      }
    | rule  { $$ = new Grammar(); $$->rules[0] = *$1; $$->ruleCount = 1; delete $1; }
    ;

/* rule -> ruleHead "->" alternatives | ruleHead ":" expression "->" alternatives */
rule
    : ruleHead ARROW alternatives            { $$ = makeRule($1, nullptr, $3); }
    | ruleHead ':' expression ARROW alternatives  { $$ = makeRule($1, $3, $5); }
    ;

/* ruleHead -> NUMBER ":" IDENTIFIER | NUMBER ":" IDENTIFIER "(" parameterNames ")"
 * The leading number is required and otherwise ignored. */
ruleHead
    : NUMBER ':' IDENTIFIER  { if (!($$ = ruleHead($3, @3, nullptr))) YYABORT; }
    | NUMBER ':' IDENTIFIER '(' parameterNames ')'  { if (!($$ = ruleHead($3, @3, $5))) YYABORT; }
    ;

/* parameterNames -> parameterNames "," IDENTIFIER | IDENTIFIER */
parameterNames
    : parameterNames ',' IDENTIFIER {
          $$ = $1;
          std::string name = $3;
          std::free($3);
          if ($$->size() == MAX_PARAMS) {
              limitError(@3, "too many parameters", MAX_PARAMS);
              delete $$;
              YYABORT;
          }
          if (std::find($$->begin(), $$->end(), name) != $$->end()) {
              fail(@3, "syntax error", "parameter '" + name + "' is named twice");
              delete $$;
              YYABORT;
          }
          if (name.size() >= NAME_SIZE) {
              limitError(@3, "name too long: " + name, NAME_SIZE - 1, " characters");
              delete $$;
              YYABORT;
          }
          $$->push_back(name);
      }
    | IDENTIFIER {
          $$ = new std::vector<std::string>{$1};
          std::free($1);
          if ($$->back().size() >= NAME_SIZE) {
              limitError(@1, "name too long: " + $$->back(), NAME_SIZE - 1, " characters");
              delete $$;
              YYABORT;
          }
      }
    ;

/* alternatives -> alternatives "->" actionSequence ":" NUMBER
 *               | actionSequence ":" NUMBER | actionSequence
 * Stored probabilities are cumulative; only the first may be unwritten. */
alternatives
    : alternatives ARROW actionSequence ':' NUMBER {
          if ($1->listCount == MAX_ALTERNATIVES) {
              limitError(@3, "too many alternatives", MAX_ALTERNATIVES);
              releaseActionListSet(*$1);
              delete $1;
              releaseActionList(*$3);
              delete $3;
              YYABORT;
          }
          ActionList& list = $1->lists[$1->listCount];
          list = *$3;
          delete $3;
          list.probability = $5 + $1->lists[$1->listCount - 1].probability;
          list.at = place(@5);
          ++$1->listCount;
          $$ = $1;
      }
    | actionSequence ':' NUMBER {
          $$ = new ActionListSet();
          $$->lists[0] = *$1;
          $$->lists[0].probability = $3;
          $$->lists[0].at = place(@3);
          $$->listCount = 1;
          delete $1;
      }
    | actionSequence {
          $$ = new ActionListSet();
          $$->lists[0] = *$1;
          $$->lists[0].probability = 0.0f;
          $$->lists[0].at = place(@1);
          $$->listCount = 1;
          delete $1;
      }
    ;

/* actionSequence -> actionSequence action | action */
actionSequence
    : actionSequence action {
          if ($1->actionCount == MAX_ACTIONS) {
              limitError(@2, "too many actions", MAX_ACTIONS);
              releaseActionList(*$1);
              delete $1;
              releaseCall(*$2);
              delete $2;
              YYABORT;
          }
          $1->actions.push_back(*$2);
          ++$1->actionCount;
          delete $2;
          $$ = $1;
      }
    | action  { $$ = new ActionList(); $$->actions.push_back(*$1); $$->actionCount = 1; delete $1; }
    ;

/* action -> call "{" nameList "}" | call */
action
    : call '{' nameList '}' {
          $$ = withCall($3, $1);
          if (!finishAction(*$$, true, @1)) { releaseCall(*$$); delete $$; YYABORT; }
      }
    | call {
          $$ = withCall(new Action(), $1);
          if (!finishAction(*$$, false, @1)) { releaseCall(*$$); delete $$; YYABORT; }
      }
    ;

/* nameList -> nameList "|" successor | successor
 * successor -> IDENTIFIER | IDENTIFIER "(" paramList ")" */
nameList
    : nameList '|' IDENTIFIER  { $$ = $1; if (!addSuccessor($$, $3, @3, nullptr)) ABORT_ACTION($$); }
    | nameList '|' IDENTIFIER '(' paramList ')'  { $$ = $1; if (!addSuccessor($$, $3, @3, $5)) ABORT_ACTION($$); }
    | IDENTIFIER  { $$ = new Action(); if (!addSuccessor($$, $1, @1, nullptr)) ABORT_ACTION($$); }
    | IDENTIFIER '(' paramList ')'  { $$ = new Action(); if (!addSuccessor($$, $1, @1, $3)) ABORT_ACTION($$); }
    ;

/* call -> OPERATION "(" paramList ")" | OPERATION
 * A rand is numbered when it ends: at ")" or at the token after the keyword. */
call
    : OPERATION '(' paramList ')' {
          $$ = $3;
          $$->ID = $1;
          $$->at = place(@1);
          if ($1 == OP_RAND)
              $$->attributeIndex = nextAttribute();
      }
    | OPERATION {
          $$ = new OperationCall();
          $$->ID = $1;
          $$->at = place(@1);
          if ($1 == OP_RAND)
              $$->attributeIndex = nextAttribute();
      }
    ;

/* paramList -> paramList "," parameter | parameter | (nothing)
 * parameter -> expression | faceChoice */
paramList
    : paramList ',' faceChoice {
          if ($1->NumParams == MAX_PARAMS) {
              limitError(@3, "too many parameters", MAX_PARAMS);
              releaseCall(*$1);
              delete $1;
              releaseExpression(*$3);
              delete $3;
              YYABORT;
          }
          $1->params[$1->NumParams++] = *$3;
          delete $3;
          $$ = $1;
      }
    | faceChoice  { $$ = new OperationCall(); $$->params[0] = *$1; $$->NumParams = 1; delete $1; }
    | paramList ',' expression {
          if ($1->NumParams == MAX_PARAMS) {
              limitError(@3, "too many parameters", MAX_PARAMS);
              releaseCall(*$1);
              delete $1;
              releaseExpression(*$3);
              delete $3;
              YYABORT;
          }
          $1->params[$1->NumParams++] = *$3;
          delete $3;
          $$ = $1;
      }
    | expression  { $$ = new OperationCall(); $$->params[0] = *$1; $$->NumParams = 1; delete $1; }
    | %empty      { $$ = new OperationCall(); }
    ;

/* faceChoice -> IDENTIFIER ":" faceNames */
faceChoice
    : IDENTIFIER ':' faceNames  { if (!($$ = faceChoice($1, @1, $3))) YYABORT; }
    ;

/* faceNames -> faceNames "|" IDENTIFIER | IDENTIFIER: Variable tokens, in order. */
faceNames
    : faceNames '|' IDENTIFIER {
          $$ = $1;
          if ($$->count == MAX_SUCCESSORS) {
              limitError(@3, "too many successor names", MAX_SUCCESSORS);
              std::free($3);
              releaseExpression(*$$);
              delete $$;
              YYABORT;
          }
          ExprToken token{};
          token.kind = Variable;
          bool named = copyName(token.name, SUCCESSOR_SIZE, $3, @3);
          std::free($3);
          if (!named) { releaseExpression(*$$); delete $$; YYABORT; }
          $$->tokens.push_back(token);
          ++$$->count;
      }
    | IDENTIFIER {
          $$ = operand(Variable, @1);
          bool named = copyName($$->tokens[0].name, SUCCESSOR_SIZE, $1, @1);
          std::free($1);
          if (!named) { delete $$; YYABORT; }
      }
    ;

/* expression -> "(" expression ")" | expression binaryOperator expression
 *             | "-" expression | "!" expression | operand
 * The operators are spelled out so that each production carries its
 * precedence. */
expression
    : '(' expression ')'          { $$ = $2; }
    | '-' expression %prec UNARY  { if (!($$ = unary($2, OP_NEGATE, @1))) YYABORT; }
    | '!' expression %prec UNARY  { if (!($$ = unary($2, OP_NOT, @1))) YYABORT; }
    | expression AND expression   { BINARY($$, $1, $3, OP_AND, @2); }
    | expression OR expression    { BINARY($$, $1, $3, OP_OR, @2); }
    | expression '*' expression   { BINARY($$, $1, $3, '*', @2); }
    | expression '/' expression   { BINARY($$, $1, $3, '/', @2); }
    | expression '+' expression   { BINARY($$, $1, $3, '+', @2); }
    | expression '-' expression   { BINARY($$, $1, $3, '-', @2); }
    | expression '>' expression   { BINARY($$, $1, $3, '>', @2); }
    | expression '<' expression   { BINARY($$, $1, $3, '<', @2); }
    | expression '=' expression   { BINARY($$, $1, $3, '=', @2); }
    | expression '!' expression   { BINARY($$, $1, $3, '!', @2); }
    | operand
    ;

/* operand -> IDENTIFIER "(" paramList ")" | IDENTIFIER | NUMBER "^" | NUMBER | call */
operand
    : IDENTIFIER '(' paramList ')' {
          if (!($$ = function($1, @1, $3))) YYABORT;
      }
    | IDENTIFIER {
          /* a parameter of the rule being read, else a variable or a word */
          $$ = operand(Variable, @1);
          const auto parameter = std::find(ruleParameters.begin(), ruleParameters.end(), $1);
          if (parameter != ruleParameters.end()) {
              $$->tokens[0].kind = Parameter;
              $$->tokens[0].value = static_cast<float>(parameter - ruleParameters.begin());
          }
          bool named = copyName($$->tokens[0].name, NAME_SIZE, $1, @1);
          std::free($1);
          if (!named) { delete $$; YYABORT; }
      }
    | NUMBER '^'  { $$ = operand(RelativeNumber, @1); $$->tokens[0].value = $1; }
    | NUMBER      { $$ = operand(Number, @1); $$->tokens[0].value = $1; }
    | call        { $$ = operand(Call, @1); $$->tokens[0].call = $1; }
    ;

%%

/* How a token is named in "unexpected X, expecting Y": the words a grammar
 * author knows, keywords and characters quoted as written. */
static std::string tokenName(yysymbol_kind_t kind)
{
    switch (kind) {
    case YYSYMBOL_YYEOF: return "end of file";
    case YYSYMBOL_NUMBER: return "number";
    case YYSYMBOL_IDENTIFIER: return "name";
    case YYSYMBOL_OPERATION: return "operation";
    case YYSYMBOL_END_OF_GRAMMAR: return "'end'";
    case YYSYMBOL_ARROW: return "'->'";
    case YYSYMBOL_AND: return "'&&'";
    case YYSYMBOL_OR: return "'||'";
    default: return yysymbol_name(kind);
    }
}

/* The token found: a character no production knows (";", ".") is named as
 * itself rather than as an invalid token. */
static std::string foundName(yysymbol_kind_t kind)
{
    if (kind == YYSYMBOL_YYUNDEF && yychar > ' ' && yychar < 127)
        return std::string("'") + static_cast<char>(yychar) + "'";
    return tokenName(kind);
}

static bool isBinaryOperator(yysymbol_kind_t kind)
{
    if (kind == YYSYMBOL_AND || kind == YYSYMBOL_OR)
        return true;
    const std::string name = yysymbol_name(kind);
    return name.size() == 3 && name[0] == '\'' && std::strchr("*/+-<>=!", name[1]);
}

/* Where a token goes in an "expecting" list: operands first, then the
 * punctuation around them, then what ends an alternative or the file. */
static int listingRank(const std::string& name)
{
    static const char* const ORDER[] = {"number", "name", "operation", "'('", "'-'", "'!'", "','", "')'", "'^'",
                                        "an operator", "'{'", "'|'", "'}'", "':'", "'->'", "'end'",
                                        "end of file"};
    for (size_t i = 0; i < sizeof ORDER / sizeof ORDER[0]; ++i)
        if (name == ORDER[i])
            return static_cast<int>(i);
    return static_cast<int>(sizeof ORDER / sizeof ORDER[0]);
}

/* A misspelt operation reads as a name. It is named when it stands where an
 * operation is expected, and where a rule could end (a new rule or "end"
 * expected: the default reductions have already closed the action list)
 * when it is near an operation's keyword. The name is the lookahead's. */
static std::string operationHint(yysymbol_kind_t found, const std::vector<std::string>& expected)
{
    if (found != YYSYMBOL_IDENTIFIER)
        return "";
    const auto expects = [&](const char* name) {
        return std::find(expected.begin(), expected.end(), name) != expected.end();
    };
    const std::string word = yylval.text;
    const std::string nearest = nearOperation(word);
    if (expects("operation") || (expects("'end'") && !nearest.empty()))
        return notAHint(word, "an operation", nearest);
    return "";
}

/* "unexpected number, expecting ',' or ')'". The ten binary operators,
 * when all are possible, read as "an operator". */
static int yyreport_syntax_error(const yypcontext_t* context)
{
    yysymbol_kind_t expected[YYNTOKENS];
    int count = yypcontext_expected_tokens(context, expected, YYNTOKENS);
    std::vector<std::string> names;
    int operators = 0;
    for (int i = 0; i < count; ++i)
        operators += isBinaryOperator(expected[i]);
    for (int i = 0; i < count; ++i) {
        const std::string name = operators == 10 && isBinaryOperator(expected[i]) ? "an operator"
                                                                                 : tokenName(expected[i]);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return listingRank(a) < listingRank(b);
    });
    const std::string found = foundName(yypcontext_token(context));
    std::string detail = "unexpected " + found;
    for (size_t i = 0; i < names.size(); ++i)
        detail += (i == 0 ? ", expecting " : i + 1 == names.size() ? " or " : ", ") + names[i];
    fail(*yypcontext_location(context), "syntax error", detail);
    if (parseError)
        parseError->hint = operationHint(yypcontext_token(context), names);
    return 0;
}

int parseGrammar(std::FILE* input, Grammar& result, ParseError* error)
{
    parseResult = &result;
    parseError = error;
    ruleParameters.clear();
    startScanner(input);
    int status = yyparse();
    stopScanner();
    parseResult = nullptr;
    parseError = nullptr;
    return status;
}
