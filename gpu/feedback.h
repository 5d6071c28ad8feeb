// Generation on the graphics card: the record buffers and the feedback
// program (key '5'), and the runs that derive buildings with them (keys 's'
// and 'g'). Every call needs the canvas's context current with GLEW ready.
#pragma once

#include "scene/component.h"

#include <string>
#include <vector>

class Shader;
class ShaderProgram;

// One component on the graphics card, 16 floats; the same layout is written
// for start records, captured by transform feedback and read back.
struct ComponentRecord {
    float position[4];  // x, y, z; symbol id
    float size[4];      // x, y, z; texture id, 0 for none
    float rotation[4];  // degrees x, y, z; random seed 0 to 32767
    float extra[4];     // lot number, Scope.index, asset id + 1, Scope.count * 8 + shape (0 a box)
};
static_assert(sizeof(ComponentRecord) == 64, "records are 64 bytes on the graphics card");

constexpr int RECORD_CAPACITY = 80000;  // records per buffer at start-up
// A buffer that a pass overflows grows up to this many records; as many as
// the processor's derivation holds before it stops (engine/operations.h).
extern int maxRecordCapacity;

// The symbol id of the template's loss record: a component wanted more
// records in one pass than the shader may emit; extra[1] holds how many.
constexpr int LOST_SYMBOL_ID = -4;

extern unsigned feedbackBufferA, feedbackBufferB;  // buffer objects, RECORD_CAPACITY records or more
extern unsigned feedbackQuery;                     // counts the records one pass captures
extern unsigned feedbackGeneratedQuery;            // counts the records one pass makes
extern std::vector<ComponentRecord> readbackRecords;  // the last run's records
extern ShaderProgram* feedbackProgram;  // null until key '5'
extern Shader* feedbackVertexShader;
extern Shader* feedbackFragmentShader;
extern Shader* feedbackGeometryShader;

// Query, colour clamping and the two record buffers; once, with the context current.
void createFeedbackResources();

// A new linked program of the three files; an empty slot receives the Shader
// made for it, a filled slot is attached as it is.
ShaderProgram* buildFeedbackProgram(const std::string& vertexPath, const std::string& fragmentPath,
                                    const std::string& geometryPath, Shader*& vertexShader,
                                    Shader*& fragmentShader, Shader*& geometryShader);

// Capture the four outputs, interleaved, from a linked program.
void bindFeedbackVaryings(ShaderProgram* program);

void generateShader();  // key '5'
void releaseFeedbackProgram();  // back to no program, as before the first key '5'
