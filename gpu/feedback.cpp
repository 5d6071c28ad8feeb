/*
 * Owns the graphics-card generation program and its record buffers. createFeedbackResources runs
 * once and makes the queries and both buffers. generateShader writes the geometry shader from the
 * loaded grammar, drops the old program and its shaders, builds a new one through the compat
 * calls, selects the four captured outputs and sets the engine symbol ids. Order matters: varyings
 * are declared active before the link, selected after it (the core path relinks), and uniforms are
 * set last because linking resets uniform values.
 */
#include "gpu/feedback.h"

#include "gl/gl_wrappers.h"
#include "gl/transform_feedback.h"
#include "grammar/made_symbols.h"
#include "gpu/shader_generator.h"

#include <GL/glew.h>

#include <iostream>

unsigned feedbackBufferA = 0, feedbackBufferB = 0;
unsigned feedbackQuery = 0;
unsigned feedbackGeneratedQuery = 0;
int maxRecordCapacity = 1000000;
std::vector<ComponentRecord> readbackRecords;
ShaderProgram* feedbackProgram = nullptr;
Shader* feedbackVertexShader = nullptr;
Shader* feedbackFragmentShader = nullptr;
Shader* feedbackGeometryShader = nullptr;

// The captured outputs, in record order.
static const char* const FEEDBACK_VARYINGS[4] = {"compPosition", "compSize", "compRotation",
                                                 "compExtra"};

// 80000 records of 64 bytes each, which is 5,120,000 bytes per buffer.
static const GLsizeiptr BUFFER_BYTES = GLsizeiptr(RECORD_CAPACITY) * sizeof(ComponentRecord);
// A request only; on the core path, maxGeometryVertices and the invocation count decide what is
// actually declared.
static const GLint GEOMETRY_VERTICES_OUT = 1024;

void createFeedbackResources()
{
    glGenQueries(1, &feedbackQuery);
    glGenQueries(1, &feedbackGeneratedQuery);
    // Sizes and texture ids travel as the colour and must reach the shader unclamped.
    glClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
    for (unsigned* buffer : {&feedbackBufferA, &feedbackBufferB}) {
        glGenBuffersARB(1, buffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, *buffer);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, BUFFER_BYTES, nullptr, GL_STREAM_COPY_ARB);
    }
    // Buffer A starts out as the capture target at index 0.
    compat::bindBufferOffsetNV(GL_TRANSFORM_FEEDBACK_BUFFER_NV, 0, feedbackBufferA, 0);
}

// Attaches the slot's shader, first making it from the file when the slot is
// empty; a stage with neither is left out.
static bool attachStage(ShaderProgram* program, GLenum type, const std::string& path, Shader*& slot)
{
    // Returns false only when there is neither a path nor a shader; the caller sets the geometry
    // parameters only when this returns true.
    if (path.empty() && !slot)
        return false;
    if (!slot)
        slot = new Shader(type, path);
    program->attach(slot);
    return true;
}

ShaderProgram* buildFeedbackProgram(const std::string& vertexPath, const std::string& fragmentPath,
                                    const std::string& geometryPath, Shader*& vertexShader,
                                    Shader*& fragmentShader, Shader*& geometryShader)
{
    // The caller owns the returned program; the shaders belong to the slots, which
    // releaseFeedbackProgram frees.
    ShaderProgram* program = new ShaderProgram();
    attachStage(program, GL_VERTEX_SHADER, vertexPath, vertexShader);
    attachStage(program, GL_FRAGMENT_SHADER, fragmentPath, fragmentShader);
    if (attachStage(program, GL_GEOMETRY_SHADER_EXT, geometryPath, geometryShader)) {
        program->setParameter(GL_GEOMETRY_INPUT_TYPE_EXT, GL_POINTS);
        program->setParameter(GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_POINTS);
        program->setParameter(GL_GEOMETRY_VERTICES_OUT_EXT, GEOMETRY_VERTICES_OUT);
    }
    // Declared before the link, as the native extension requires; on the core path they are only
    // remembered.
    for (const char* name : FEEDBACK_VARYINGS)
        compat::activeVaryingNV(program->getId(), name);
    program->link();
    return program;
}

void bindFeedbackVaryings(ShaderProgram* program)
{
    // A name that is not found gets -1, which the core path leaves out of the capture.
    GLint attLoc[4];
    for (int i = 0; i < 4; i++)
        attLoc[i] = compat::getVaryingLocationNV(program->getId(), FEEDBACK_VARYINGS[i]);
    compat::transformFeedbackVaryingsNV(program->getId(), 4, attLoc, GL_INTERLEAVED_ATTRIBS_NV);
}

// The template gives the engine's own symbols ids of their own unless the
// grammar names them, in which case its rules for them must apply.
static void setEngineSymbolIds(ShaderProgram* program)
{
    // Saves and restores the current program, so setting the uniforms does not change what is
    // bound.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    program->use();
    // A name the grammar lacks leaves the uniform at the template's own value.
    for (auto [uniform, name] : {std::pair{"finishedId", FINISHED_SYMBOL}, {"terminalId", TEXTURED_SYMBOL}}) {
        auto found = symbolIdTable.idOf.find(name);
        if (found != symbolIdTable.idOf.end())
            glUniform1i(glGetUniformLocation(program->getId(), uniform), found->second);
    }
    glUseProgram(previous);
}

void releaseFeedbackProgram()
{
    delete feedbackProgram;
    feedbackProgram = nullptr;
    for (Shader** slot : {&feedbackVertexShader, &feedbackFragmentShader, &feedbackGeometryShader}) {
        delete *slot;
        *slot = nullptr;
    }
}

void generateShader()
{
    std::cout << "Generating the shader" << std::endl;
    writeGeometryShader(GENERATED_SHADER_PATH, loadedGrammar);

    // Emptying the slots first matters: attachStage reuses a filled slot, so without this step the
    // newly written file would not be read.
    releaseFeedbackProgram();
    feedbackProgram = buildFeedbackProgram("shaders/pass.vert", "shaders/pass.frag",
                                           GENERATED_SHADER_PATH, feedbackVertexShader,
                                           feedbackFragmentShader, feedbackGeometryShader);
    std::cout << feedbackGeometryShader->getInfoLog() << std::endl;
    std::cout << feedbackProgram->getInfoLog() << std::endl;
    bindFeedbackVaryings(feedbackProgram);
    setEngineSymbolIds(feedbackProgram);
}
