%{
int yylex();
void yyerror(const char*) {}
%}
%%
grammarFile: %empty ;
%%
