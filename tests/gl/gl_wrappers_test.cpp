/*
 * Tests the GL wrapper helpers: readTextFile's whole-file-or-null reading, Shader compilation and
 * its info log, and ShaderProgram linking, switching and detaching. It also covers
 * FramebufferObject binding and the framebuffer builders. GL tests call REQUIRE_GL_CONTEXT first
 * and write their sources to temporary files. readAll and shaderStatus turn the results into
 * values that are easy to compare.
 */
#include "gl/gl_wrappers.h"

#include "tests/gl/gl_context.h"
#include "tests/temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {


// Null from readTextFile becomes "<null>", so an empty read can be told apart from no read. The
// buffer comes back from readTextFile and is released with free.
std::string readAll(const char* path)
{
    char* text = readTextFile(path);
    if (!text)
        return "<null>";
    std::string s = text;
    free(text);
    return s;
}

GLint shaderStatus(const Shader& shader)
{
    GLint status = 0;
    glGetShaderiv(shader.getId(), GL_COMPILE_STATUS, &status);
    return status;
}

// Minimal GLSL 1.20 sources that compile and link together without a log.
const char* VERTEX_SOURCE = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
const char* FRAGMENT_SOURCE = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

}  // namespace

TEST(ReadTextFile, GivesWholeFileOrNull)
{
    TempFile crlf("line one\r\nline two\r\n");
    TempFile empty("");
    // CRLF endings come back byte for byte, with no text-mode translation.
    EXPECT_EQ(readAll(crlf.path().c_str()), "line one\r\nline two\r\n");
    // An empty file gives null, the same as a missing path or a null path.
    EXPECT_EQ(readAll(empty.path().c_str()), "<null>");
    EXPECT_EQ(readAll("/nonexistent/shader.vert"), "<null>");
    EXPECT_EQ(readAll(nullptr), "<null>");
    // A folder opens for reading, and on some file systems its end lies at
    // the largest file offset: that is no size to allocate.
    const TempFolder folder;
    EXPECT_EQ(readAll(folder.path().c_str()), "<null>");
}

TEST(Shader, CompilesFileAndReportsErrorsInItsLog)
{
    REQUIRE_GL_CONTEXT();
    TempFile good(VERTEX_SOURCE);
    TempFile bad("#version 120\nvoid main() { gl_Position = undeclared; }\n");
    Shader goodShader(GL_VERTEX_SHADER, good.path());
    Shader badShader(GL_VERTEX_SHADER, bad.path());
    EXPECT_EQ(shaderStatus(goodShader), GL_TRUE);
    // A successful compile leaves the log empty.
    EXPECT_EQ(goodShader.getInfoLog(), "");
    EXPECT_EQ(shaderStatus(badShader), GL_FALSE);
    EXPECT_NE(badShader.getInfoLog().find("undeclared"), std::string::npos);
}

TEST(Shader, MissingOrEmptyFileSaysSoInItsLog)
{
    REQUIRE_GL_CONTEXT();
    TempFile empty("");
    Shader missing(GL_FRAGMENT_SHADER, "/nonexistent/pass.frag");
    Shader blank(GL_FRAGMENT_SHADER, empty.path());
    // When the file cannot be read, the log names the path and the compile status stays false,
    // with no GL compile attempted on an empty source.
    EXPECT_EQ(missing.getInfoLog(), "cannot read shader file /nonexistent/pass.frag");
    EXPECT_EQ(blank.getInfoLog(), "cannot read shader file " + empty.path());
    EXPECT_EQ(shaderStatus(missing), GL_FALSE);
}

TEST(Shader, LongInfoLogIsCutAt3999Characters)
{
    REQUIRE_GL_CONTEXT();
    std::string source = "#version 120\nvoid main() {\n";
    // 400 undeclared uses make the compiler's log longer than INFO_LOG_SIZE.
    for (int i = 0; i < 400; i++)
        source += "gl_Position = undeclaredVariableNumber" + std::to_string(i) + ";\n";
    source += "}\n";
    TempFile file(source);
    Shader shader(GL_VERTEX_SHADER, file.path());
    GLint fullLength = 0;
    glGetShaderiv(shader.getId(), GL_INFO_LOG_LENGTH, &fullLength);
    ASSERT_GT(fullLength, INFO_LOG_SIZE);
    // The log is cut to one less than INFO_LOG_SIZE, which leaves room for the terminator in a
    // buffer of that size.
    EXPECT_EQ(shader.getInfoLog().size(), size_t(INFO_LOG_SIZE - 1));
}

TEST(ShaderProgram, CreateProgramLinksAndUseSwitchesPrograms)
{
    REQUIRE_GL_CONTEXT();
    TempFile vert(VERTEX_SOURCE), frag(FRAGMENT_SOURCE);
    Shader* vertex = nullptr;
    Shader* fragment = nullptr;
    // createProgram fills the two Shader pointers, and the caller owns the program and both
    // shaders and deletes each one.
    ShaderProgram* program = createProgram(vert.path().c_str(), frag.path().c_str(), vertex, fragment);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);

    GLint linked = 0, attached = 0, current = 0;
    glGetProgramiv(program->getId(), GL_LINK_STATUS, &linked);
    glGetProgramiv(program->getId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(attached, 2);
    EXPECT_EQ(program->getInfoLog(), "");

    program->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), program->getId());
    // useNone is static and sets the current program to 0.
    ShaderProgram::useNone();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    // Detaching removes only that shader, so the attached count drops from 2 to 1.
    program->detach(fragment);
    glGetProgramiv(program->getId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);

    GLuint programId = program->getId(), vertexId = vertex->getId();
    delete program;
    delete vertex;
    delete fragment;
    // Deleting the wrappers frees their GL names, even for a shader still attached at deletion.
    EXPECT_FALSE(glIsProgram(programId));
    EXPECT_FALSE(glIsShader(vertexId));
}

TEST(ShaderProgram, FailedLinkIsReportedInItsLog)
{
    REQUIRE_GL_CONTEXT();
    TempFile vert("#version 120\nvarying vec4 missing;\nvoid main() { gl_Position = gl_Vertex; }\n");
    // The fragment shader reads a varying that the vertex shader never declares, which fails at
    // link time rather than at compile time.
    TempFile frag("#version 120\nvarying vec4 absentFromVertex;\n"
                  "void main() { gl_FragColor = absentFromVertex; }\n");
    Shader *vertex = nullptr, *fragment = nullptr;
    ShaderProgram* program = createProgram(vert.path().c_str(), frag.path().c_str(), vertex, fragment);
    GLint linked = GL_TRUE;
    glGetProgramiv(program->getId(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);
    EXPECT_NE(program->getInfoLog(), "");
    delete program;
    delete vertex;
    delete fragment;
}

TEST(FramebufferObject, AttachActsOnTheBoundFramebuffer)
{
    REQUIRE_GL_CONTEXT();
    FramebufferObject first, second;
    GLuint texture = createTexture(16, 16, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    second.bind();
    // attachTexture2D acts on whatever framebuffer is bound: with second bound, the texture lands
    // on second, and first is left with no attachment.
    first.attachTexture2D(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);

    GLint name = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    EXPECT_EQ(GLuint(name), texture);
    first.bind();
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT));
    // unbind sets the framebuffer binding back to 0, the window's own framebuffer.
    FramebufferObject::unbind();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteTextures(1, &texture);
}

TEST(FramebufferObject, BuildersMakeCompleteBoundTargets)
{
    REQUIRE_GL_CONTEXT();
    GLuint color = 0, depth = 0, plainColor = 0;
    // The builder leaves the new framebuffer bound and fills in the names of its colour texture
    // and depth renderbuffer. The texture is 64 wide with linear minification.
    FramebufferObject* withDepth = createFramebufferWithDepth(64, 32, color, depth);
    GLint bound = 0, width = 0, filter = 0, depthName = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), withDepth->getId());
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &depthName);
    EXPECT_EQ(GLuint(depthName), depth);
    glBindTexture(GL_TEXTURE_2D, color);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(filter, GL_LINEAR);

    // The plain builder attaches no depth buffer, so the depth attachment type reads GL_NONE.
    FramebufferObject* plain = createFramebuffer(8, 8, plainColor);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint plainDepth = -1;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &plainDepth);
    EXPECT_EQ(plainDepth, GL_NONE);

    FramebufferObject::unbind();
    GLuint name = plain->getId();
    delete plain;
    delete withDepth;
    // Deleting a FramebufferObject frees its framebuffer name only, so the textures and the
    // renderbuffer are deleted separately.
    EXPECT_FALSE(glIsFramebufferEXT(name));
    glDeleteTextures(1, &color);
    glDeleteTextures(1, &plainColor);
    glDeleteRenderbuffersEXT(1, &depth);
}
