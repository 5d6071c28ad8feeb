// What Assimp's OBJ and MTL readers are handed. Those readers trust their
// input: a face naming a vertex that is not there, a vertex line with too few
// numbers, or a material statement before the first "newmtl" makes them read
// or write past their arrays. So an OBJ and each MTL it reaches are read here
// first, checked line by line, and handed on as the very lines checked: the
// readers end a line at '\r', '\0' and '\f' as well as '\n' and join a line
// ending in '\', which a check reading lines its own way would miss.
#pragma once

#include <string>

// The text as plain lines: every line end ("\r\n", '\r', '\n', '\0', '\f')
// one '\n', a line ending in '\' joined with the next, and the spaces that
// begin a line dropped.
std::string plainLines(const std::string& bytes);

// Whether Assimp's OBJ reader may be given these plain lines: every vertex
// line has the numbers it needs, every face names vertices, texture
// coordinates and normals given above it, and no statement is one it would
// misread. False with the problem in a few words.
bool objLinesHold(const std::string& lines, std::string& problem);

// Whether its MTL reader may be given these plain lines: the first statement
// names a material, so that no statement sets one that is not there.
bool mtlLinesHold(const std::string& lines, std::string& problem);
