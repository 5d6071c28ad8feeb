// Translation of the loaded grammar into geometry-shader text.
//
// The template file supplies every definition; this module writes, in place
// of the template's marker line, one block per rule that tests the symbol id,
// sets the template's argument arrays and calls its operation functions.
// Symbol and texture names become small integers through the SymbolIdTable,
// which the graphics-card runs read backwards. No GL here: the output is text.
#pragma once

#include "grammar/model.h"

#include <iosfwd>
#include <map>
#include <string>

// Names to ids and back, for one generation. Kept after it so that the GPU
// runs can turn ids in read-back records into names; the next generation
// clears it.
struct SymbolIdTable {
    std::map<std::string, int> idOf;  // id given to each name this generation
    std::map<int, std::string> nameOf;  // inverse of idOf; unknown ids read as ""
    int lastId = -1;                    // last id handed out; -1 before the first

    void clear();
    // The name behind an id; an unknown id yields "" and is entered as such.
    const std::string& name(int id);
};

extern SymbolIdTable symbolIdTable;

// The id of a name, entering it when new. "empty" is never entered: it is -1.
int symbolId(const std::string& name);

// Fully parenthesised infix text of a postfix expression, scope variables
// replaced by the template's names; "" for an expression without tokens.
std::string expressionToGlsl(const Expression& expression);

// What of the grammar the card cannot derive, with its line: "occluded()
// (line 3)", "the parameters of 'window' (line 4)"; "" when it derives all.
// occluded() needs every shape of the lot made before, which one pass of
// the card does not see, and a record has no room for a call's values. The
// generated code reads both as 0; the keys derive such a grammar on the
// processor instead.
std::string cardCannotDerive(const Grammar& grammar);

// Clears the table, then writes the code of every rule to the stream.
void emitRuleCode(const Grammar& grammar, std::ostream& out);

// Copies "shaders/geombasis.txt" to the output path, writing the rule code
// in place of every line that contains "<<".
void writeGeometryShader(const std::string& outputPath, const Grammar& grammar);

constexpr const char* GEOMETRY_TEMPLATE_PATH = "shaders/geombasis.txt";
constexpr const char* GENERATED_SHADER_PATH = "shaders/autogen.geom";
