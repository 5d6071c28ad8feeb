/* Grammar parser: LALR(1) over the scanner's tokens, building the Grammar
 * records bottom-up. Expressions come out in postfix order because every
 * operator production appends its operator after both operands' tokens. */

%code requires {
#include "grammar/model.h"
}

%code {
#include "grammar/parser.h"
#include "grammar/scanner.h"
#include "engine/engine_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define yylex nextToken

/* Room for 200 states, doubled as needed up to 10000: only very deep
 * parentheses get near it. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static Grammar* parseResult;  /* receives the rules of the "end" production */

/* "syntax error" and "memory exhausted". */
static void yyerror(const char* message)
{
    std::printf("%s\n", message);
}

/* The one form of every capacity message: "too many rules (limit is 80)",
 * "name too long: facade_with_balcony (limit is 15 characters)". */
static void limitError(const std::string& what, int limit, const char* unit = "")
{
    std::printf("%s (limit is %d%s)\n", what.c_str(), limit, unit);
}

/* Copy an identifier into a name field of `size` bytes, or report it. */
static bool copyName(char* field, int size, const char* name)
{
    if (std::strlen(name) >= static_cast<size_t>(size)) {
        limitError(std::string("name too long: ") + name, size - 1, " characters");
        return false;
    }
    std::strcpy(field, name);
    return true;
}

/* left := left right op, moving the tokens (and their call copies) of right. */
static bool appendOperator(Expression& left, Expression& right, char op)
{
    if (left.count + right.count + 1 > MAX_TOKENS) {
        limitError("too many tokens in an expression", MAX_TOKENS);
        return false;
    }
    for (int i = 0; i < right.count; ++i)
        left.tokens[left.count++] = right.tokens[i];
    right.count = 0;
    ExprToken& token = left.tokens[left.count++];
    token = ExprToken{};
    token.op = op;
    return true;
}

static Expression* binary(Expression* left, Expression* right, char op)
{
    bool ok = appendOperator(*left, *right, op);
    releaseExpression(*right);
    delete right;
    if (ok)
        return left;
    releaseExpression(*left);
    delete left;
    return nullptr;
}

static Expression* operand(int kind)
{
    Expression* e = new Expression();
    e->count = 1;
    e->tokens[0].kind = kind;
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

/* A rule from its parts, which it takes over; null after a message when the
 * predecessor name is too long. The rule's choice is numbered last, after
 * every rand inside it. */
static GrammarRule* makeRule(char* name, Expression* requirement, ActionListSet* alternatives)
{
    GrammarRule* rule = new GrammarRule();
    rule->actionLists = alternatives;
    if (requirement) {
        rule->requirement = *requirement;
        delete requirement;
    }
    bool named = copyName(rule->predecessor, NAME_SIZE, name);
    std::free(name);
    if (!named) {
        releaseRule(*rule);
        delete rule;
        return nullptr;
    }
    if (alternatives->lists[0].probability != 0.0f)
        alternatives->attributeIndex = nextAttribute();
    return rule;
}

static void releaseGrammar(Grammar* grammar)
{
    for (int i = 0; i < grammar->ruleCount; ++i)
        releaseRule(grammar->rules[i]);
    delete grammar;
}

#define BINARY(result, left, right, op) \
    do { if (!((result) = binary((left), (right), (op)))) YYABORT; } while (0)
}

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
}

%token <id> OPERATION 258
%token <text> IDENTIFIER 259
%token RESERVED_260 260 RESERVED_261 261  /* kept free; never produced */
%token <number> NUMBER 262
%token END_OF_GRAMMAR 64 ARROW 126

%left '<' '>' '=' '!'
%left '+' '-'
%left '*' '/'

%type <expr> expression operand
%type <call> call paramList
%type <action> action nameList
%type <list> actionSequence
%type <set> alternatives
%type <rule> rule
%type <grammar> ruleList

%destructor { std::free($$); } <text>
%destructor { releaseExpression(*$$); delete $$; } <expr>
%destructor { releaseCall(*$$); delete $$; } <call> <action>
%destructor { releaseActionList(*$$); delete $$; } <list>
%destructor { releaseActionListSet(*$$); delete $$; } <set>
%destructor { releaseRule(*$$); delete $$; } <rule>
%destructor { releaseGrammar($$); } <grammar>

%expect 0

%%

/* grammarFile -> ruleList "end". Accept at once: the state after "end"
 * reduces by default, so the token after it is never requested. */
grammarFile
    : ruleList END_OF_GRAMMAR  { *parseResult = *$1; delete $1; YYACCEPT; }
    ;

/* ruleList -> ruleList rule | rule */
ruleList
    : ruleList rule {
          if ($1->ruleCount == MAX_RULES) {
              limitError("too many rules", MAX_RULES);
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

/* rule -> NUMBER ":" IDENTIFIER "->" alternatives
 *       | NUMBER ":" IDENTIFIER ":" expression "->" alternatives
 * The leading number is required and otherwise ignored. */
rule
    : NUMBER ':' IDENTIFIER ARROW alternatives {
          if (!($$ = makeRule($3, nullptr, $5))) YYABORT;
      }
    | NUMBER ':' IDENTIFIER ':' expression ARROW alternatives {
          if (!($$ = makeRule($3, $5, $7))) YYABORT;
      }
    ;

/* alternatives -> alternatives "->" actionSequence ":" NUMBER
 *               | actionSequence ":" NUMBER | actionSequence
 * Stored probabilities are cumulative; only the first may be unwritten. */
alternatives
    : alternatives ARROW actionSequence ':' NUMBER {
          if ($1->listCount == MAX_ALTERNATIVES) {
              limitError("too many alternatives", MAX_ALTERNATIVES);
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
          ++$1->listCount;
          $$ = $1;
      }
    | actionSequence ':' NUMBER {
          $$ = new ActionListSet();
          $$->lists[0] = *$1;
          $$->lists[0].probability = $3;
          $$->listCount = 1;
          delete $1;
      }
    | actionSequence {
          $$ = new ActionListSet();
          $$->lists[0] = *$1;
          $$->lists[0].probability = 0.0f;
          $$->listCount = 1;
          delete $1;
      }
    ;

/* actionSequence -> actionSequence action | action */
actionSequence
    : actionSequence action {
          if ($1->actionCount == MAX_ACTIONS) {
              limitError("too many actions", MAX_ACTIONS);
              releaseActionList(*$1);
              delete $1;
              releaseCall(*$2);
              delete $2;
              YYABORT;
          }
          $1->actions[$1->actionCount++] = *$2;
          delete $2;
          $$ = $1;
      }
    | action  { $$ = new ActionList(); $$->actions[0] = *$1; $$->actionCount = 1; delete $1; }
    ;

/* action -> call "{" nameList "}" | call */
action
    : call '{' nameList '}'  { $$ = withCall($3, $1); }
    | call                   { $$ = withCall(new Action(), $1); }
    ;

/* nameList -> nameList "|" IDENTIFIER | IDENTIFIER */
nameList
    : nameList '|' IDENTIFIER {
          bool ok = $1->NumRep < MAX_SUCCESSORS;
          if (!ok)
              limitError("too many successor names", MAX_SUCCESSORS);
          else
              ok = copyName($1->successors[$1->NumRep], SUCCESSOR_SIZE, $3);
          std::free($3);
          if (!ok) { delete $1; YYABORT; }
          ++$1->NumRep;
          $$ = $1;
      }
    | IDENTIFIER {
          $$ = new Action();
          bool ok = copyName($$->successors[0], SUCCESSOR_SIZE, $1);
          std::free($1);
          if (!ok) { delete $$; YYABORT; }
          $$->NumRep = 1;
      }
    ;

/* call -> OPERATION "(" paramList ")" | OPERATION
 * A rand is numbered when it ends: at ")" or at the token after the keyword. */
call
    : OPERATION '(' paramList ')' {
          $$ = $3;
          $$->ID = $1;
          if ($1 == OP_RAND)
              $$->attributeIndex = nextAttribute();
      }
    | OPERATION {
          $$ = new OperationCall();
          $$->ID = $1;
          if ($1 == OP_RAND)
              $$->attributeIndex = nextAttribute();
      }
    ;

/* paramList -> paramList "," expression | expression | (nothing) */
paramList
    : paramList ',' expression {
          if ($1->NumParams == MAX_PARAMS) {
              limitError("too many parameters", MAX_PARAMS);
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

/* expression -> "(" expression ")" | expression binaryOperator expression | operand
 * The operators are spelled out so that each production carries its
 * precedence. */
expression
    : '(' expression ')'          { $$ = $2; }
    | expression '*' expression   { BINARY($$, $1, $3, '*'); }
    | expression '/' expression   { BINARY($$, $1, $3, '/'); }
    | expression '+' expression   { BINARY($$, $1, $3, '+'); }
    | expression '-' expression   { BINARY($$, $1, $3, '-'); }
    | expression '>' expression   { BINARY($$, $1, $3, '>'); }
    | expression '<' expression   { BINARY($$, $1, $3, '<'); }
    | expression '=' expression   { BINARY($$, $1, $3, '='); }
    | expression '!' expression   { BINARY($$, $1, $3, '!'); }
    | operand
    ;

/* operand -> IDENTIFIER | NUMBER "^" | NUMBER | call */
operand
    : IDENTIFIER {
          $$ = operand(Variable);
          bool named = copyName($$->tokens[0].name, NAME_SIZE, $1);
          std::free($1);
          if (!named) { delete $$; YYABORT; }
      }
    | NUMBER '^'  { $$ = operand(RelativeNumber); $$->tokens[0].value = $1; }
    | NUMBER      { $$ = operand(Number); $$->tokens[0].value = $1; }
    | call        { $$ = operand(Call); $$->tokens[0].call = $1; }
    ;

%%

int parseGrammar(std::FILE* input, Grammar& result)
{
    parseResult = &result;
    startScanner(input);
    int status = yyparse();
    stopScanner();
    parseResult = nullptr;
    return status;
}
