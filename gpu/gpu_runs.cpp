// Keys 's' and 'g': derivations on the graphics card. Each pass draws every
// record of the send buffer as a point, the geometry shader rewrites it by
// one rule, and transform feedback captures the results into the receive
// buffer, which the next pass draws. The pass count depends only on the
// number of rules; there is no test for completion.
#include "gpu/gpu_runs.h"

#include "base/clock.h"
#include "engine/asset_library.h"
#include "engine/engine_state.h"
#include "engine/random.h"
#include "gl/gl_wrappers.h"
#include "gl/transform_feedback.h"
#include "grammar/made_symbols.h"
#include "gpu/shader_generator.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <vector>

// Symbols the template gives when the grammar does not name them.
static const int FINISHED_SYMBOL_ID = -2;
static const int TERMINAL_SYMBOL_ID = -3;

static unsigned sendBuffer = 0, receiveBuffer = 0;

bool haveFeedbackProgram()
{
    if (feedbackProgram)
        return true;
    std::cout << "No shader program: press 5 to generate the shader first" << std::endl;
    return false;
}

static ComponentRecord startRecord(float x, float z, float lot)
{
    ComponentRecord record = {{x, 0, z, 0}, {20, 0, 20, 0}, {0, 0, 0, 0}, {lot, 0, 0, 8}};  // the lot: Scope.count 1, a box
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
    readbackRecords.resize(size_t(count));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, sendBuffer);
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptr(count) * sizeof(ComponentRecord),
                          readbackRecords.data());
}

// The usual success line only when the run made everything its grammar
// asked for; otherwise one line says what is missing and why, so that a
// partial result is never taken for the building.
static void printGenerated(const char* what, int count, unsigned start, const RecordLoss& loss)
{
    glFlush();
    glFinish();
    unsigned elapsed = tickCount() - start;
    if (loss.overEmitLimit == 0 && loss.overCapacity == 0) {
        std::cout << "\nGenerated components: " << count << " in " << elapsed << " ms " << std::endl;
        return;
    }
    std::cout << "\nIncomplete " << what << ": " << count << " components in " << elapsed
              << " ms; at least " << std::fixed << std::setprecision(0)
              << loss.overEmitLimit + loss.overCapacity << " more could not be made, as ";
    if (loss.overEmitLimit > 0)
        std::cout << "one component may make only " << loss.emitLimit << " records in a pass";
    if (loss.overEmitLimit > 0 && loss.overCapacity > 0)
        std::cout << " and ";
    if (loss.overCapacity > 0)
        std::cout << "the record buffers hold only " << maxRecordCapacity << " records";
    std::cout << std::defaultfloat << std::setprecision(6) << std::endl;
}

// Loss records out of the read-back records, their counts into the loss.
static void takeLossRecords(int& count, RecordLoss& loss)
{
    int kept = 0;
    for (int k = 0; k < count; k++) {
        const ComponentRecord& record = readbackRecords[size_t(k)];
        if (std::floor(record.position[3] + 0.5f) == float(LOST_SYMBOL_ID)) {
            if (std::isfinite(record.extra[1]) && record.extra[1] > 0)
                loss.overEmitLimit += record.extra[1];
            continue;
        }
        readbackRecords[size_t(kept++)] = record;
    }
    count = kept;
    readbackRecords.resize(size_t(kept));
}

// A loss record's count is over what one component may make in a pass: the
// template's RECORD_LIMIT, as the program was built.
static RecordLoss emitLimitLoss()
{
    RecordLoss loss;
    GLint perInvocation = 0, invocations = 1;
    glGetProgramiv(feedbackProgram->getId(), GL_GEOMETRY_VERTICES_OUT, &perInvocation);
    glGetProgramiv(feedbackProgram->getId(), GL_GEOMETRY_SHADER_INVOCATIONS, &invocations);
    loss.emitLimit = perInvocation * std::max<GLint>(invocations, 1) - 1;
    return loss;
}

static unsigned startTiming()
{
    glFlush();
    glFinish();
    return tickCount();
}

int recordCapacity(unsigned buffer)
{
    GLint bytes = 0;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
    return int(bytes / GLint(sizeof(ComponentRecord)));
}

// Gives the buffer room for at least `records`, within maxRecordCapacity and
// what the driver can allocate. False when it could not grow at all.
static bool growBuffer(unsigned buffer, long long records)
{
    const int current = recordCapacity(buffer);
    long long wanted = std::max<long long>(records, 2LL * current);
    wanted = std::min<long long>(wanted, maxRecordCapacity);
    if (wanted <= current)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(wanted) * GLsizeiptr(sizeof(ComponentRecord)),
                    nullptr, GL_STREAM_COPY_ARB);
    if (glGetError() == GL_NO_ERROR)
        return true;
    // The driver said no: keep a buffer of the old size.
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(current) * GLsizeiptr(sizeof(ComponentRecord)),
                    nullptr, GL_STREAM_COPY_ARB);
    return false;
}

// One pass: draws `count` records of send through the program into receive.
// Returns the records written; `made` receives those the shader made.
static int runPass(int count, GLint& made)
{
    compat::bindBufferOffsetNV(GL_TRANSFORM_FEEDBACK_BUFFER_NV, 0, receiveBuffer, 0);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV, feedbackQuery);
    glBeginQuery(GL_PRIMITIVES_GENERATED, feedbackGeneratedQuery);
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
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV);
    GLint written = 0;
    glGetQueryObjectiv(feedbackQuery, GL_QUERY_RESULT, &written);
    glGetQueryObjectiv(feedbackGeneratedQuery, GL_QUERY_RESULT, &made);
    // Never more than the receive buffer holds, whatever a driver reports.
    return std::clamp<GLint>(written, 0, recordCapacity(receiveBuffer));
}

int runGpuDerivation(int count, int passes, RecordLoss& loss)
{
    for (int pass = 0; pass < passes; pass++) {
        GLint made = 0;
        int written = runPass(count, made);
        // Records carry their own seeds, so the same pass into a bigger
        // buffer makes the same records.
        if (made > written && growBuffer(receiveBuffer, made))
            written = runPass(count, made);
        if (made > written)
            loss.overCapacity += made - written;
        count = written;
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
    BuildingComponent component(learningEnabled);  // slots as the processor's derivation gives them
    int symbol = roundedId(record.position[3]);
    if (symbol == FINISHED_SYMBOL_ID)
        component.symbol = FINISHED_SYMBOL;
    else if (symbol == TERMINAL_SYMBOL_ID)
        component.symbol = TEXTURED_SYMBOL;
    else
        component.symbol = symbolIdTable.name(symbol);
    int texture = roundedId(record.size[3]);
    if (texture != 0)
        component.texture = symbolIdTable.name(texture);
    if (!component.texture.empty())
        component.spanTexture = false;
    // The asset as the processor's Model gives it: read at the grammar's load.
    const int asset = roundedId(record.extra[2]);
    if (asset > 0 && asset != NO_ID)
        component.mesh = loadedAssetMesh(Symbol(symbolIdTable.name(asset - 1)));
    for (int k = 0; k < 3; k++) {
        component.position[k] = record.position[k];
        component.size[k] = record.size[k];
        component.rotation[k] = record.rotation[k];
    }
    // The last value is Scope.count * 8 + the shape.
    const int countAndShape = roundedId(record.extra[3]);
    const int shape = countAndShape >= 0 ? countAndShape % 8 : 0;
    if (shape > SHAPE_BOX && shape <= SHAPE_PYRAMID_ROOF)
        component.shape = static_cast<ComponentShape>(shape);
    component.splitIndex = roundedId(record.extra[1]);
    component.splitCount = countAndShape >= 0 ? countAndShape / 8 : 0;
    return component;
}

bool announceGpuRun(const char* what)
{
    if (!haveFeedbackProgram())
        return false;
    if (buildsOnFootprints(loadedGrammar)) {
        std::cout << "The graphics card derives grid lots only: this grammar builds on footprints (Extrude, Lot)"
                  << std::endl;
        return false;
    }
    std::cout << "Generating " << what << " using shader" << std::endl;
    return true;
}

// The card's lots lie 30 units apart from the origin, not on the 35-unit
// spacing around it of the processor's cities (engine/city.h): the card
// draws its lots from one stream and numbers them in its own order, so its
// city is never the processor's, and its layout stays where scripts and
// pictures made with key 'g' expect it.
constexpr float CARD_LOT_SPACING = 30.0f;

// The start records of the city's lots: lot i at grid (i % side, i / side)
// along x and z.
static std::vector<ComponentRecord> cityStartRecords(int lots, int side)
{
    std::vector<ComponentRecord> records;
    for (int i = 0; i < lots; i++)
        records.push_back(
            startRecord(float(i % side) * CARD_LOT_SPACING, float(i / side) * CARD_LOT_SPACING, float(i)));
    return records;
}

// Derives from the start records for the given passes; returns how many
// records it made, which are then in readbackRecords (loss records taken
// out and counted into the loss).
static int deriveOnCard(const std::vector<ComponentRecord>& starts, int passes, RecordLoss& loss, unsigned noiseSeed)
{
    writeStartRecords(starts);
    feedbackProgram->use();
    glUniform1ui(glGetUniformLocation(feedbackProgram->getId(), "noiseSeed"), noiseSeed);
    loss = emitLimitLoss();
    int count = runGpuDerivation(int(starts.size()), passes, loss);
    readBack(count);
    takeLossRecords(count, loss);
    return count;
}

// The read-back records as one building.
static std::vector<Building> oneBuilding(int count)
{
    std::vector<BuildingComponent> components;
    components.reserve(count);
    for (int k = 0; k < count; k++)
        components.push_back(recordToComponent(readbackRecords[size_t(k)]));
    std::vector<Building> made;
    made.emplace_back(std::move(components));
    return made;
}

// The read-back records as the buildings of the city's lots, in lot order.
static std::vector<Building> cityBuildings(int count, int lots, int side)
{
    std::vector<std::vector<BuildingComponent>> perLot(lots);
    for (int k = 0; k < count; k++) {
        // A record whose lot lies outside the city belongs to no building.
        int lot = roundedId(readbackRecords[size_t(k)].extra[0]);
        if (lot >= 0 && lot < lots)
            perLot[lot].push_back(recordToComponent(readbackRecords[size_t(k)]));
    }
    // Start record i stands at grid (i % side, i / side) along x and z.
    std::vector<Building> made;
    made.reserve(size_t(lots));
    for (int lot = 0; lot < lots; lot++) {
        made.emplace_back(std::move(perLot[lot]));
        made.back().lot[0] = lot % side;
        made.back().lot[1] = lot / side;
    }
    return made;
}

// The run's last line, once the card has finished; the program let go.
static void endRun(const char* what, int count, unsigned start, const RecordLoss& loss)
{
    printGenerated(what, count, start, loss);
    ShaderProgram::useNone();
}

std::vector<Building> runGpuBuilding()
{
    const unsigned start = startTiming();
    RecordLoss loss;
    // noise() reads the field of the generator's seed before the run, as a
    // lone building's derivation on the processor does.
    const unsigned noiseSeed = currentSeed();
    const int count = deriveOnCard({startRecord(0, 0, 0)}, 2 * loadedGrammar.ruleCount, loss, noiseSeed);
    std::vector<Building> made = oneBuilding(count);
    endRun("building", count, start, loss);
    return made;
}

std::vector<Building> runGpuCity(int lots)
{
    const unsigned start = startTiming();
    const int side = int(std::sqrt(double(lots)));
    RecordLoss loss;
    const unsigned noiseSeed = currentSeed();
    const int count = deriveOnCard(cityStartRecords(lots, side), int(1.5 * loadedGrammar.ruleCount), loss, noiseSeed);
    std::vector<Building> made = cityBuildings(count, lots, side);
    endRun("city", count, start, loss);
    return made;
}
