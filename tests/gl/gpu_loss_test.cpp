// The graphics card never loses components silently: a component that makes
// more records than one shader invocation may emit is spread over several
// invocations, a pass that overflows the record buffers grows them, and what
// still cannot be made is said in the line that would announce the building.
#include "tests/gl/gpu_fixture.h"

#include "engine/operations.h"

namespace {

// lot -> Comp(sidefaces) { face }
// face -> Repeat(X, tile) { tile }
// Four side faces 20 wide, and the top, which no rule rewrites.
void facesOfTiles(TestGrammar& g, float tile)
{
    g.rule("lot").then({action(OP_COMP, {name("sidefaces")}, {"face"})});
    g.rule("face").then({action(OP_REPEAT, {name("X"), value(tile)}, {"tile"})});
}

// Records one component may make in a pass with the program as built.
int emitLimit()
{
    GLint perInvocation = 0, invocations = 1;
    glGetProgramiv(feedbackProgram->getId(), GL_GEOMETRY_VERTICES_OUT, &perInvocation);
    glGetProgramiv(feedbackProgram->getId(), GL_GEOMETRY_SHADER_INVOCATIONS, &invocations);
    return perInvocation * invocations - 1;
}

void resizeRecordBuffers(int records)
{
    for (unsigned buffer : {feedbackBufferA, feedbackBufferB}) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(records) * 64, nullptr, GL_STREAM_COPY);
    }
}

}  // namespace

TEST_F(GpuCommands, FourHundredTilesGiveTheProcessorsFourHundredAndOneComponents)
{
    TestGrammar g;
    facesOfTiles(g, 0.2f);
    load(g);
    press(' ');
    ASSERT_EQ(buildings[0].components.size(), 401u);
    const std::vector<Box> processor = boxes(buildings[0].components);

    press('5');
    EXPECT_TRUE(compat::usesCoreMechanism());
    EXPECT_GE(emitLimit(), 401);  // several invocations per component on this driver
    const std::vector<std::string> out = lines(press('s'));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].rfind("Generated components: 401 in ", 0), 0u) << out[2];
    EXPECT_EQ(boxes(buildings[0].components), processor);
}

TEST_F(GpuCommands, WhatOneComponentCannotMakeIsSaidInsteadOfTheSuccessLine)
{
    TestGrammar g;
    facesOfTiles(g, 0.0078125f);  // 2560 tiles a face
    load(g);
    press('5');
    const int limit = emitLimit();
    ASSERT_LT(limit, 2560);
    const std::vector<std::string> out = lines(press('s'));
    ASSERT_EQ(out.size(), 3u);
    const std::string made = std::to_string(4 * limit + 1);
    const std::string lost = std::to_string(4 * (2560 - limit));
    EXPECT_EQ(out[2].rfind("Incomplete building: " + made + " components in ", 0), 0u) << out[2];
    const std::string reason = " ms; at least " + lost + " more could not be made, as one component"
                               " may make only " + std::to_string(limit) + " records in a pass";
    EXPECT_EQ(out[2].substr(out[2].size() - reason.size()), reason) << out[2];
    EXPECT_EQ(buildings[0].components.size(), size_t(4 * limit + 1));
}

// A driver without several invocations per primitive runs the template with
// one: the shader's own layout stands in for what the program would add.
TEST_F(GpuCommands, WithOneInvocationALossIsSaidToo)
{
    const std::string original = fileText("shaders/geombasis.txt");
    std::string single = original;
    single.insert(single.find('\n') + 1,
                  "layout(points) in;\nlayout(points, max_vertices = 64) out;\n"
                  "#define MAX_VERTICES_OUT 64\n");
    writeText("shaders/geombasis.txt", single);
    TestGrammar g;
    facesOfTiles(g, 0.2f);
    load(g);
    press('5');
    writeText("shaders/geombasis.txt", original);
    ASSERT_EQ(emitLimit(), 63);
    const std::vector<std::string> out = lines(press('s'));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].rfind("Incomplete building: 253 components in ", 0), 0u) << out[2];
    EXPECT_NE(out[2].find("; at least 148 more could not be made, as one component may make only "
                          "63 records in a pass"),
              std::string::npos)
        << out[2];
}

TEST_F(GpuCommands, CityBeyondTheRecordBuffersGrowsThemOrSaysWhatIsLost)
{
    TestGrammar g;
    facesOfTiles(g, 0.03125f);  // 640 tiles a face: 2561 components a lot, 92196 in all
    load(g);
    press('5');
    resizeRecordBuffers(RECORD_CAPACITY);
    std::vector<std::string> out = lines(press('g'));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].rfind("Generated components: 92196 in ", 0), 0u) << out[2];
    ASSERT_EQ(buildings.size(), 36u);
    for (const Building& b : buildings)
        EXPECT_EQ(b.components.size(), 2561u);
    EXPECT_GE(recordCapacity(feedbackBufferA), 92196);

    resizeRecordBuffers(RECORD_CAPACITY);
    const int previousMaximum = maxRecordCapacity;
    maxRecordCapacity = 85000;
    out = lines(press('g'));
    maxRecordCapacity = previousMaximum;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].rfind("Incomplete city: 85000 components in ", 0), 0u) << out[2];
    EXPECT_NE(out[2].find("; at least 7196 more could not be made, as the record buffers hold only "
                          "85000 records"),
              std::string::npos)
        << out[2];
}
