// Keys 's' and 'g': derivations on the graphics card. Each pass draws every
// record of the send buffer as a point, the geometry shader rewrites it by
// one rule, and transform feedback captures the results into the receive
// buffer, which the next pass draws. The pass count depends only on the
// number of rules; there is no test for completion.
#include "gpu/feedback.h"

#include "engine/commands.h"
#include "engine/engine_state.h"
#include "engine/random.h"
#include "gpu/feedback_compat.h"
#include "gpu/shader_generator.h"
#include "render/gl_wrappers.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

// Symbols the template gives when the grammar does not name them.
static const int FINISHED_SYMBOL_ID = -2;
static const int TERMINAL_SYMBOL_ID = -3;

static unsigned sendBuffer = 0, receiveBuffer = 0;

static bool haveFeedbackProgram()
{
    if (feedbackProgram)
        return true;
    std::cout << "No shader program: press 5 to generate the shader first" << std::endl;
    return false;
}

static ComponentRecord startRecord(float x, float z, float lot)
{
    ComponentRecord record = {{x, 0, z, 0}, {20, 0, 20, 0}, {0, 0, 0, 0}, {lot, 0, 0, 0}};
    record.rotation[3] = float(nextRandom() % 65536);
    return record;
}

// Puts the start records at the beginning of the send buffer.
static void writeStartRecords(const std::vector<ComponentRecord>& records)
{
    sendBuffer = feedbackBufferB;
    receiveBuffer = feedbackBufferA;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, sendBuffer);
    auto* mapped = static_cast<ComponentRecord*>(glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    if (mapped) {
        for (size_t i = 0; i < records.size(); i++)
            mapped[i] = records[i];
    }
    glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
}

static void readBack(int count)
{
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, sendBuffer);
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptr(count) * sizeof(ComponentRecord),
                          readbackRecords);
}

static void printGenerated(int count, unsigned start)
{
    glFlush();
    glFinish();
    unsigned elapsed = tickCount() - start;
    std::cout << "\nGenerated components: " << count << " in " << elapsed << " ms " << std::endl;
}

static unsigned startTiming()
{
    glFlush();
    glFinish();
    return tickCount();
}

int runGpuDerivation(int count, int passes)
{
    for (int pass = 0; pass < passes; pass++) {
        compat::bindBufferOffsetNV(GL_TRANSFORM_FEEDBACK_BUFFER_NV, 0, receiveBuffer, 0);
        glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV, feedbackQuery);
        compat::beginTransformFeedbackNV(GL_POINTS);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glClientActiveTexture(unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, sendBuffer);
        glColorPointer(4, GL_FLOAT, sizeof(ComponentRecord), reinterpret_cast<void*>(16));
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(4, GL_FLOAT, sizeof(ComponentRecord), reinterpret_cast<void*>(32));
        glClientActiveTexture(GL_TEXTURE1);
        glTexCoordPointer(4, GL_FLOAT, sizeof(ComponentRecord), reinterpret_cast<void*>(48));
        glClientActiveTexture(GL_TEXTURE0);
        glVertexPointer(4, GL_FLOAT, sizeof(ComponentRecord), nullptr);
        glDrawArrays(GL_POINTS, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            glClientActiveTexture(unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        compat::endTransformFeedbackNV();
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV);
        GLint written = 0;
        glGetQueryObjectiv(feedbackQuery, GL_QUERY_RESULT, &written);
        // The buffer holds RECORD_CAPACITY records; the count never exceeds it.
        count = written < 0 ? 0 : written > RECORD_CAPACITY ? RECORD_CAPACITY : written;
        std::swap(sendBuffer, receiveBuffer);
    }
    return count;
}

// Round to the nearest id; ids below zero (the engine's own symbols, "empty")
// must not round up into the grammar's. A NaN or a value far beyond any id a
// table can hold (a broken shader's output) is no id at all, since converting
// it to int is undefined.
static const int NO_ID = -1000000;
static int roundedId(float value)
{
    const float rounded = std::floor(value + 0.5f);
    return rounded > float(NO_ID) && rounded < -float(NO_ID) ? int(rounded) : NO_ID;
}

BuildingComponent recordToComponent(const ComponentRecord& record)
{
    BuildingComponent component;
    int symbol = roundedId(record.position[3]);
    if (symbol == FINISHED_SYMBOL_ID)
        component.symbol = "finished";
    else if (symbol == TERMINAL_SYMBOL_ID)
        component.symbol = "terminal";
    else
        component.symbol = symbolIdTable.name(symbol);
    int texture = roundedId(record.size[3]);
    if (texture != 0)
        component.texture = symbolIdTable.name(texture);
    if (!component.texture.empty())
        component.spanTexture = false;
    for (int k = 0; k < 3; k++) {
        component.position[k] = record.position[k];
        component.size[k] = record.size[k];
        component.rotation[k] = record.rotation[k];
    }
    return component;
}

void runGpuBuilding()
{
    if (!haveFeedbackProgram())
        return;
    std::cout << "Generating building using shader" << std::endl;
    unsigned start = startTiming();
    writeStartRecords({startRecord(0, 0, 0)});
    feedbackProgram->use();
    int count = runGpuDerivation(1, 2 * loadedGrammar.ruleCount);
    readBack(count);
    std::vector<BuildingComponent> components;
    components.reserve(count);
    for (int k = 0; k < count; k++)
        components.push_back(recordToComponent(readbackRecords[k]));
    buildings.clear();
    buildings.emplace_back(std::move(components));
    printGenerated(count, start);
    ShaderProgram::useNone();
}

void runGpuCity()
{
    if (!haveFeedbackProgram())
        return;
    std::cout << "Generating city using shader" << std::endl;
    unsigned start = startTiming();
    const int lots = cityGridSize * cityGridSize;
    const int side = int(std::sqrt(double(lots)));
    std::vector<ComponentRecord> records;
    for (int i = 0; i < lots; i++)
        records.push_back(startRecord(float(i % side) * 30, float(i / side) * 30, float(i)));
    writeStartRecords(records);
    feedbackProgram->use();
    int count = runGpuDerivation(lots, int(1.5 * loadedGrammar.ruleCount));
    readBack(count);
    buildings.clear();
    std::vector<std::vector<BuildingComponent>> perLot(lots);
    for (int k = 0; k < count; k++) {
        // A record whose lot lies outside the city belongs to no building.
        int lot = roundedId(readbackRecords[k].extra[0]);
        if (lot >= 0 && lot < lots)
            perLot[lot].push_back(recordToComponent(readbackRecords[k]));
    }
    // Start record i stands at grid (i % side, i / side) along x and z.
    for (int lot = 0; lot < lots; lot++) {
        buildings.emplace_back(std::move(perLot[lot]));
        buildings.back().lot[0] = lot % side;
        buildings.back().lot[1] = lot / side;
    }
    printGenerated(count, start);
    ShaderProgram::useNone();
}

// Without a program every run would print the same line and the averages
// would count whatever building is on screen: say it once and stop.
void runGpuBenchmark()
{
    if (haveFeedbackProgram())
        benchmarkKey('9');
}
