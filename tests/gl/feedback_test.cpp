/*
 * Tests the keys that derive buildings on the graphics card, through the GpuCommands fixture. Key
 * '5' writes and links a geometry-shader program that captures shape records with transform
 * feedback. 's' then derives one building and 'g' a city of 36 lots, and the records read back
 * become `buildings`. Each test loads a TestGrammar, presses '5' before the run keys, and checks
 * the printed text, the GL program state or the boxes read back. Without '5' the run keys only
 * print a message. The last standalone test converts raw four-vec4 records with recordToComponent.
 */
#include "tests/gl/gpu_fixture.h"

TEST_F(GpuCommands, RunKeysBeforeTheShaderSaySoAndDoNothing)
{
    // Emptying the list first lets the final check show that the run keys added nothing; '9' is
    // refused the same way as 's' and 'g'.
    buildings.clear();
    EXPECT_EQ(press('s'), "No shader program: press 5 to generate the shader first\n");
    EXPECT_EQ(press('g'), "No shader program: press 5 to generate the shader first\n");
    EXPECT_EQ(press('9'), "No shader program: press 5 to generate the shader first\n");
    EXPECT_TRUE(buildings.empty());
}

// The card derives grid lots: a grammar that extrudes footprints or reads
// what a lot says gets one line from s and g, and what is on screen stays.
TEST_F(GpuCommands, RunKeysOnAFootprintGrammarSaySoAndDoNothing)
{
    // Both grammars get the same line: an Extrude and a Translate that reads Lot.height each need
    // a footprint.
    const char* const line = "The graphics card derives grid lots only: this grammar builds on footprints (Extrude, Lot)\n";
    TestGrammar extrudes;
    extrudes.rule("lot").then({action(OP_EXTRUDE, {value(10)}, {"mass"})});
    TestGrammar reads;
    reads.rule("lot").then({action(OP_TRANSLATE, {value(0), expr({var("Lot.height")}), value(0)})});
    for (TestGrammar* g : {&extrudes, &reads}) {
        load(*g);
        press('5');
        // Two placeholder buildings stand for what is on screen, and a size still 2 after 's' and
        // 'g' shows neither key cleared or replaced them.
        buildings.assign(2, Building({}));
        EXPECT_EQ(press('s'), line);
        EXPECT_EQ(press('g'), line);
        EXPECT_EQ(buildings.size(), 2u);
    }
}

TEST_F(GpuCommands, GenerateShaderBuildsAPointProgramCapturingTheFourOutputs)
{
    TestGrammar g;
    g.rule("lot").then({action(OP_SIZE, {value(10), value(6), value(8)}, {"mass"})});
    g.rule("mass").then({action(OP_COMP, {name("sidefaces")}, {"face"})});
    g.rule("face").then({action(OP_TEXTURE, {name("brick.bmp")})});
    load(g);
    std::string out = press('5');
    // The two empty lines are where compile and link logs would be printed, as the failing-compile
    // test shows.
    EXPECT_EQ(out, "Generating the shader\n\n\n");
    ASSERT_NE(feedbackProgram, nullptr);
    GLuint program = feedbackProgram->getId();
    GLint linked = 0, input = 0, output = 0, varyings = 0, mode = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
    glGetProgramiv(program, GL_GEOMETRY_OUTPUT_TYPE, &output);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    EXPECT_EQ(linked, GL_TRUE);
    // One point comes in and points go out, so each emitted vertex is one shape record.
    EXPECT_EQ(input, GL_POINTS);
    EXPECT_EQ(output, GL_POINTS);
    // Interleaved capture packs the four vec4 varyings of a vertex back to back, 16 floats per
    // record.
    EXPECT_EQ(mode, GL_INTERLEAVED_ATTRIBS);
    // 1024 vertices asked for, as many as one invocation may emit of 16 floats each.
    GLint verticesOut = 0;
    glGetProgramiv(program, GL_GEOMETRY_VERTICES_OUT, &verticesOut);
    EXPECT_EQ(verticesOut, compat::maxGeometryVertices(1024, 16));
    // Whatever the driver's limit, at least 32 records per invocation must fit.
    EXPECT_GE(verticesOut, 32);
    // The order matters: position, size, rotation and extra are the four vec4 fields that
    // recordToComponent reads.
    ASSERT_EQ(varyings, 4);
    const char* expected[] = {"compPosition", "compSize", "compRotation", "compExtra"};
    for (int i = 0; i < 4; i++) {
        char varyingName[32] = {};
        GLsizei size = 0;
        GLenum type = 0;
        glGetTransformFeedbackVarying(program, i, sizeof varyingName, nullptr, &size, &type,
                                      varyingName);
        EXPECT_STREQ(varyingName, expected[i]);
        EXPECT_EQ(type, GLenum(GL_FLOAT_VEC4));
    }

    EXPECT_EQ(lines(press('s'))[0], "Generating building using shader");
    ASSERT_EQ(buildings.size(), 1u);
    std::vector<Box> faces = boxes(buildings[0].components);
    // Four brick faces cover the sides of the 10 x 6 x 8 mass: 10 wide when turned 0 or 180
    // degrees, 8 wide when turned plus or minus 90, all 6 high. The fifth, untextured and turned
    // -90 about x, is 10 by 8.
    std::vector<Box> expectedFaces = {
        {{0, 0, 8}, {10, 6, 0}, {0, 0, 0}, "brick.bmp"},
        {{-10, 0, 0}, {10, 6, 0}, {0, 180, 0}, "brick.bmp"},
        {{-8, 0, 10}, {8, 6, 0}, {0, 90, 0}, "brick.bmp"},
        {{0, 0, 0}, {8, 6, 0}, {0, -90, 0}, "brick.bmp"},
        {{0, -8, 6}, {10, 8, 0}, {-90, 0, 0}, ""},
    };
    // The comparison relies on boxes() giving a sorted list too, so the order in which the card
    // emits records does not matter.
    std::sort(expectedFaces.begin(), expectedFaces.end());
    EXPECT_EQ(faces, expectedFaces);
}

TEST_F(GpuCommands, PassCountsAreTwiceTheRulesForABuildingAndOneAndAHalfForACity)
{
    // Rules in a ring, lot -> b -> c (-> d) -> lot, each moving the shape one
    // unit along x: after a run its x and symbol tell the passes made.
    struct Case {
        int rules;
        float buildingX;  // twice the rules
        const char* buildingSymbol;
        float cityX;      // one and a half times the rules, rounded down
        const char* citySymbol;
    } cases[] = {
        {3, 6, "lot", 4, "b"},
        {4, 8, "lot", 6, "c"},
    };
    const char* ring[] = {"lot", "b", "c", "d"};
    const float row[6] = {0, 30, 60, 90, 120, 150};  // lot origins of the city along x and z
    // With 3 rules the building run makes 6 passes, going round lot, b, c twice and ending on lot
    // at x 6. The city run makes 4 passes (4.5 rounded down) and stops on b at x 4. With 4 rules
    // it is 8 passes back to lot, and 6 passes ending on c.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rules) + " rules");
        TestGrammar g;
        for (int r = 0; r < c.rules; r++)
            g.rule(ring[r]).then({action(OP_TRANSLATE, {value(1), value(0), value(0)}),
                                  action(OP_REPLACE, {name(ring[(r + 1) % c.rules])})});
        load(g);
        press('5');
        std::vector<std::string> out = lines(press('s'));
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], "Generating building using shader");
        EXPECT_EQ(out[1], "");
        // The time varies, so only the prefix and the trailing " ms " are checked.
        EXPECT_EQ(out[2].rfind("Generated components: 1 in ", 0), 0u) << out[2];
        EXPECT_EQ(out[2].substr(out[2].size() - 4), " ms ");
        ASSERT_EQ(buildings.size(), 1u);
        ASSERT_EQ(buildings[0].components.size(), 1u);
        const BuildingComponent& lot = buildings[0].components[0];
        EXPECT_EQ(lot.position[0], c.buildingX);
        EXPECT_EQ(lot.symbol, c.buildingSymbol);
        // No texture id leaves the texture empty and spanTexture true, as the record test below
        // spells out.
        EXPECT_EQ(lot.texture, "");
        EXPECT_TRUE(lot.spanTexture);

        out = lines(press('g'));
        EXPECT_EQ(out[0], "Generating city using shader");
        EXPECT_EQ(out[2].rfind("Generated components: 36 in ", 0), 0u) << out[2];
        ASSERT_EQ(buildings.size(), 36u);
        for (int i = 0; i < 36; i++) {
            ASSERT_EQ(buildings[i].components.size(), 1u);
            const BuildingComponent& b = buildings[i].components[0];
            // The lots lie on a 6 x 6 grid 30 apart: i % 6 picks the column along x and i / 6 the
            // row along z. Each shape sits cityX along x from its lot origin, and each lot is 20
            // wide.
            EXPECT_EQ(b.position[0], row[i % 6] + c.cityX) << "lot " << i;
            EXPECT_EQ(b.position[2], row[i / 6]) << "lot " << i;
            EXPECT_EQ(b.symbol, c.citySymbol) << "lot " << i;
            EXPECT_EQ(b.size[0], 20.0f);
            EXPECT_EQ(b.size[2], 20.0f);
        }
    }
}

TEST_F(GpuCommands, WithoutRulesTheStartRecordIsReadBack)
{
    TestGrammar g;
    load(g);
    press('5');
    press('s');
    ASSERT_EQ(buildings.size(), 1u);
    ASSERT_EQ(buildings[0].components.size(), 1u);
    // With no rules the start record comes back untouched: an empty symbol and the lot's 20-unit
    // width.
    EXPECT_EQ(buildings[0].components[0].symbol, "");
    EXPECT_FLOAT_EQ(buildings[0].components[0].size[0], 20.0f);
}

TEST_F(GpuCommands, PressingFiveAgainReplacesProgramAndShaders)
{
    TestGrammar g;
    g.rule("lot").then({action(OP_REPLACE, {name("mass")})});
    load(g);
    press('5');
    GLuint oldProgram = feedbackProgram->getId();
    GLuint oldShaders[3] = {feedbackVertexShader->getId(), feedbackFragmentShader->getId(),
                            feedbackGeometryShader->getId()};
    // Key '5' writes the geometry shader to this file, so an identical second text shows that
    // regeneration is deterministic.
    std::string firstText = fileText("shaders/autogen.geom");
    EXPECT_EQ(press('5'), "Generating the shader\n\n\n");
    EXPECT_EQ(fileText("shaders/autogen.geom"), firstText);
    // Regenerating deletes the old program and all three shaders instead of adding to them, and
    // the new program has exactly three shaders attached.
    EXPECT_FALSE(glIsProgram(oldProgram));
    for (GLuint shader : oldShaders)
        EXPECT_FALSE(glIsShader(shader));
    GLint attached = 0;
    glGetProgramiv(feedbackProgram->getId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);
}

TEST_F(GpuCommands, ShaderThatDoesNotCompilePrintsItsLogs)
{
    // A parameter naming a variable the template does not declare.
    TestGrammar g;
    // The template declares no variable named width, so compiling the generated shader fails.
    g.rule("lot").then({action(OP_SIZE, {name("width"), value(1), value(1)})});
    load(g);
    std::vector<std::string> out = lines(press('5'));
    ASSERT_GE(out.size(), 3u);
    EXPECT_NE(out[1].find("width"), std::string::npos) << out[1];
    // The log's line numbers are those of the generated file.
    std::vector<std::string> generated = lines(fileText("shaders/autogen.geom"));
    // This finds the first generated line that mentions width. Log entries start "0:<line>(" with
    // 1-based numbers, so a match at index 40 expects "0:41(".
    size_t line = 0;
    while (line < generated.size() && generated[line].find("width") == std::string::npos)
        line++;
    EXPECT_EQ(out[1].rfind("0:" + std::to_string(line + 1) + "(", 0), 0u) << out[1];
    // The run still happens and reads back whatever the broken program gives.
    EXPECT_EQ(lines(press('s'))[0], "Generating building using shader");
    EXPECT_EQ(buildings.size(), 1u);
}

TEST(RecordToComponent, TextureIdZeroMeansNoneAndNamesComeFromTheTable)
{
    // Ids are table positions: lot 0, mass 1, facade 2, wall.bmp 3. The symbol id is position[3]
    // and the texture id is size[3], where 0 means no texture.
    symbolIdTable.clear();
    symbolId("lot");
    symbolId("mass");
    symbolId("facade");
    symbolId("wall.bmp");
    ComponentRecord plain = {{1, 2, 3, 1}, {4, 5, 6, 0}, {7, 8, 9, 123}, {0, 0, 0, 0}};
    BuildingComponent c = recordToComponent(plain);
    EXPECT_EQ(c.symbol, "mass");
    EXPECT_EQ(c.texture, "");
    EXPECT_TRUE(c.spanTexture);
    EXPECT_FLOAT_EQ(c.position[2], 3.0f);
    EXPECT_FLOAT_EQ(c.size[1], 5.0f);
    EXPECT_FLOAT_EQ(c.rotation[0], 7.0f);

    // Ids are rounded to the nearest integer: 2.0001 names facade and 2.9999 names wall.bmp. A
    // texture also turns spanTexture off.
    ComponentRecord textured = {{0, 0, 0, 2.0001f}, {1, 1, 1, 2.9999f}, {}, {}};
    c = recordToComponent(textured);
    EXPECT_EQ(c.symbol, "facade");
    EXPECT_EQ(c.texture, "wall.bmp");
    EXPECT_FALSE(c.spanTexture);

    // Ids below zero: "empty" and the engine's own symbols, never a grammar name.
    ComponentRecord engine = {{0, 0, 0, -1}, {}, {}, {}};
    EXPECT_EQ(recordToComponent(engine).symbol, "");
    engine.position[3] = -2;
    EXPECT_EQ(recordToComponent(engine).symbol, "finished");
    engine.position[3] = -3;
    EXPECT_EQ(recordToComponent(engine).symbol, "terminal");

    // A broken shader's garbage ids name nothing.
    for (float garbage : {NAN, INFINITY, -1e20f, 3e9f}) {
        ComponentRecord broken = {{0, 0, 0, garbage}, {1, 1, 1, garbage}, {}, {}};
        c = recordToComponent(broken);
        EXPECT_EQ(c.symbol, "") << garbage;
        EXPECT_EQ(c.texture, "") << garbage;
    }
}

TEST_F(GpuCommands, TemplateOperationsBuildTheProcessorsBoxes)
{
    // lot -> Size(1^, 10, 0.5^) {mass}
    // mass -> Subdiv(X, 4, 1^, 3^) {left | right | empty}
    // left -> Repeat(Y, 3) {tile}
    // right -> [ Translate(1, 2, 3) RY(90) Replace(turned) ] Translate(0, 0, 5) Size(1, 1, 1) {small}
    // tile : Scope.sy > 2 -> Texture(brick.bmp)
    // tile : Scope.sy = 1 -> RZ(30) Replace(slanted)
    TestGrammar g;
    // The lot is 20 by 20, so mass becomes 20 x 10 x 10. Subdiv gives left its absolute 4, then
    // splits the remaining 16 in the ratio 1:3, so right is 4 wide from x 4 and empty is 12.
    g.rule("lot").then({action(OP_SIZE, {expr({rel(1)}), value(10), expr({rel(0.5f)})}, {"mass"})});
    g.rule("mass").then({action(OP_SUBDIV, {name("X"), value(4), expr({rel(1)}), expr({rel(3)})},
                                {"left", "right", "empty"})});
    // Three tiles 3 high fill y 0 to 9, and a remainder 1 high sits at y 9. Only the tiles taller
    // than 2 get brick, and the 1-high one turns 30 about z.
    g.rule("left").then({action(OP_REPEAT, {name("Y"), value(3)}, {"tile"})});
    // The pushed copy moves from (4, 0, 0) by (1, 2, 3) to (5, 2, 3) and turns 90 about y. After
    // the pop, the original moves 5 along z and is sized to a unit cube.
    g.rule("right").then({action(OP_PUSH, {}), action(OP_TRANSLATE, {value(1), value(2), value(3)}),
                          action(OP_RY, {value(90)}), action(OP_REPLACE, {name("turned")}),
                          action(OP_POP, {}), action(OP_TRANSLATE, {value(0), value(0), value(5)}),
                          action(OP_SIZE, {value(1), value(1), value(1)}, {"small"})});
    g.rule("tile", expr({var("Scope.sy"), num(2), op('>')}))
        .then({action(OP_TEXTURE, {name("brick.bmp")})});
    g.rule("tile", expr({var("Scope.sy"), num(1), op('=')}))
        .then({action(OP_RZ, {value(30)}), action(OP_REPLACE, {name("slanted")})});
    load(g);
    EXPECT_EQ(press('5'), "Generating the shader\n\n\n");
    press('s');
    ASSERT_EQ(buildings.size(), 1u);
    std::vector<Box> expected = {
        {{0, 0, 0}, {4, 3, 10}, {0, 0, 0}, "brick.bmp"},
        {{0, 3, 0}, {4, 3, 10}, {0, 0, 0}, "brick.bmp"},
        {{0, 6, 0}, {4, 3, 10}, {0, 0, 0}, "brick.bmp"},
        {{0, 9, 0}, {4, 1, 10}, {0, 0, 30}, ""},
        {{5, 2, 3}, {4, 10, 10}, {0, 90, 0}, ""},
        {{4, 0, 5}, {1, 1, 1}, {0, 0, 0}, ""},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(boxes(buildings[0].components), expected);
}

TEST_F(GpuCommands, DrawsDifferPerLotAndRepeatForTheSameSeed)
{
    // lot -> Size(rand(2, 4), 1, 1) {choice}
    // choice -> Replace(a) : 0.5 -> Replace(b) : 0.5
    TestGrammar g;
    // A width drawn between 2 and 4 shows whether each lot gets its own draw.
    g.rule("lot").then({action(OP_SIZE, {expr({randCall(2, 4)}), value(1), value(1)}, {"choice"})});
    // The weights passed are running totals: 0.5 then 1.0 gives each branch one half, as the
    // grammar line above says.
    g.rule("choice")
        .then({action(OP_REPLACE, {name("a")})}, 0.5f)
        .then({action(OP_REPLACE, {name("b")})}, 1.0f);
    load(g);
    press('5');
    press('g');
    ASSERT_EQ(buildings.size(), 36u);
    std::map<std::string, int> symbols;
    std::set<float> widths;
    for (const Building& b : buildings) {
        ASSERT_EQ(b.components.size(), 1u);
        symbols[b.components[0].symbol]++;
        widths.insert(b.components[0].size[0]);
        EXPECT_GE(b.components[0].size[0], 2.0f);
        EXPECT_LE(b.components[0].size[0], 4.0f);
    }
    EXPECT_GT(symbols["a"], 0);
    EXPECT_GT(symbols["b"], 0);
    EXPECT_EQ(symbols["a"] + symbols["b"], 36);
    // More than 10 distinct widths among 36 lots means the draws differ from lot to lot rather
    // than once per run.
    EXPECT_GT(widths.size(), 10u);

    std::vector<Building> first = buildings;
    // Reseeding with 1 must reproduce the first city lot by lot, so the first run also started
    // from seed 1.
    seedRandom(1);
    press('g');
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(buildings[i].components[0].symbol, first[i].components[0].symbol);
        EXPECT_EQ(buildings[i].components[0].size[0], first[i].components[0].size[0]);
    }
}

