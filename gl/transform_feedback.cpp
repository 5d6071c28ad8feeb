/*
 * Lets the program use the NV transform-feedback and EXT geometry-program calls on any driver.
 * Each public call first asks whether the driver itself offers the extension, which is decided
 * once and is never the case on OpenGL 3.2 or later; if it does, the call passes straight through.
 * Otherwise a per-program record in the shared `programs` map collects active varyings and
 * geometry parameters. Varying locations are indexes into that list, transformFeedbackVaryingsNV
 * turns them back into names and relinks, and linkProgram rewrites the attached geometry shader's
 * source before linking. A context must be current for every call.
 */
#include "gl/transform_feedback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace compat {

namespace {

// Defaults are points in and points out; a verticesOut of 0 still yields one vertex, since
// maxGeometryVertices raises min(0, limit) to 1.
struct GeometryParameters {
    GLint inputType = GL_POINTS;
    GLint outputType = GL_POINTS;
    GLint verticesOut = 0;  // 0 until set
};

// hasGeometry turns on only when programParameteriEXT stores one of the three geometry names, and
// only then does linkProgram touch the shader.
struct ProgramRecord {
    std::vector<std::string> activeVaryings;  // in the order declared
    GeometryParameters geometry;
    bool hasGeometry = false;
};

// Keyed by GL program id; operator[] in the setters creates entries, and only forgetProgram
// removes them, so an id that GL hands out again would find the old record.
std::map<GLuint, ProgramRecord> programs;

// Asks the driver's own list: GLEW's flags also turn on for entry points that
// merely resolve, which Mesa's dispatcher does for any name.
bool driverHas(const char* extension)
{
    // A linear scan of the driver's list, run on every call; the callers below cache the result in
    // statics.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, i);
        if (name && std::strcmp(reinterpret_cast<const char*>(name), extension) == 0)
            return true;
    }
    return false;
}

// OpenGL 3.2 and later have transform feedback and geometry shaders in core;
// those are used whether or not the old extensions are listed too, so that
// every such driver runs the one path that is tested.
bool coreProfileMechanism()
{
    // Evaluated on the first call and cached for the process, so a context must be current by
    // then. For example, 3.1 gives false and 4.6 gives true.
    static const bool core = [] {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        return major > 3 || (major == 3 && minor >= 2);
    }();
    return core;
}

bool nativeFeedback()
{
    // Needs all three: no core 3.2, the name in the driver's list, and a resolved entry point.
    static const bool native =
        !coreProfileMechanism() && driverHas("GL_NV_transform_feedback") && glActiveVaryingNV;
    return native;
}

bool nativeGeometry()
{
    static const bool native =
        !coreProfileMechanism() && driverHas("GL_EXT_geometry_shader4") && glProgramParameteriEXT;
    return native;
}

// Geometry-shader invocations per input primitive, from GLSL 4.00 or
// ARB_gpu_shader5; 0 where the driver has neither.
GLint maxInvocations()
{
    // atof reads the leading number of a string such as "4.60 ...", giving 4.6. The result is
    // cached like the others.
    static const GLint most = [] {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        const bool glsl400 = version && std::atof(version) >= 4.0;
        if (!glsl400 && !driverHas("GL_ARB_gpu_shader5"))
            return 0;
        GLint invocations = 0;
        glGetIntegerv(GL_MAX_GEOMETRY_SHADER_INVOCATIONS, &invocations);
        return invocations;
    }();
    return most;
}

// Any type not listed, including unset ones, falls back to "points".
const char* inputLayout(GLint type)
{
    switch (type) {
    case GL_LINES: return "lines";
    case GL_LINES_ADJACENCY: return "lines_adjacency";
    case GL_TRIANGLES: return "triangles";
    case GL_TRIANGLES_ADJACENCY: return "triangles_adjacency";
    default: return "points";
    }
}

const char* outputLayout(GLint type)
{
    switch (type) {
    case GL_LINE_STRIP: return "line_strip";
    case GL_TRIANGLE_STRIP: return "triangle_strip";
    default: return "points";
    }
}

GLuint attachedGeometryShader(GLuint program)
{
    // Examines at most the first 8 attached shaders and returns the first geometry shader among
    // them.
    GLuint shaders[8];
    GLsizei count = 0;
    glGetAttachedShaders(program, 8, &count, shaders);
    for (GLsizei i = 0; i < count; i++) {
        GLint type = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        if (type == GL_GEOMETRY_SHADER)
            return shaders[i];
    }
    return 0;
}

std::string shaderSource(GLuint shader)
{
    // The length counts the terminating null, so a length of 1 or less means there is no text. The
    // zero-filled buffer keeps the result null-terminated.
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 1)
        return "";
    std::vector<char> text(length, 0);
    glGetShaderSource(shader, length, nullptr, text.data());
    return text.data();
}

// Where declarations may start: after #version and any #extension lines.
size_t declarationStart(const std::string& source)
{
    // Consumes whole lines whose first non-blank text is #version or #extension, leading blank
    // lines included. For "#version 150\n#extension X : enable\nvoid main", it returns the offset
    // just past the second newline.
    size_t at = 0;
    while (at < source.size()) {
        size_t first = source.find_first_not_of(" \t\r\n", at);
        if (first == std::string::npos)
            break;
        if (source.compare(first, 8, "#version") != 0 && source.compare(first, 10, "#extension") != 0)
            break;
        size_t end = source.find('\n', first);
        at = end == std::string::npos ? source.size() : end + 1;
    }
    return at;
}

// Keeps the compiler's line numbers those of the file: the line after the
// inserted declarations is the file's line after `at`. Before GLSL 3.30,
// "#line n" numbers the next line n + 1.
int shaderVersion(const std::string& source)
{
    // Without a #version line the result is 110; atoi skips the space, so "#version 150
    // compatibility" gives 150.
    size_t v = source.find("#version");
    return v == std::string::npos ? 110 : std::atoi(source.c_str() + v + 8);
}

std::string lineDirective(const std::string& source, size_t at)
{
    int nextLine = 1 + int(std::count(source.begin(), source.begin() + at, '\n'));
    const int version = shaderVersion(source);
    return "#line " + std::to_string(version < 330 ? nextLine - 1 : nextLine) + "\n";
}

// Writes the remembered parameters into the geometry shader and recompiles
// it, unless its source already declares its output vertex count.
void applyGeometryParameters(GLuint program, const ProgramRecord& record)
{
    // Shaders that already contain max_vertices are left as written, so a rewritten shader is not
    // rewritten again at a later link.
    GLuint shader = attachedGeometryShader(program);
    if (!shader)
        return;
    std::string source = shaderSource(shader);
    if (source.empty() || source.find("max_vertices") != std::string::npos)
        return;
    // Each emitted vertex carries the captured outputs, plus gl_Position when written.
    GLint components = 4 * std::max<GLint>(1, GLint(record.activeVaryings.size()));
    if (source.find("gl_Position") != std::string::npos)
        components += 4;
    // Example with 4 varyings and gl_Position: 20 components. With limits of, say, 256 vertices
    // and 1024 components, 1024 requested becomes min(256, 1024/20) = 51 vertices, and then
    // ceil(1024/51) = 21 invocations, if the driver allows that many.
    GLint vertices = maxGeometryVertices(record.geometry.verticesOut, components);
    GLint invocations = geometryInvocations(record.geometry.verticesOut, vertices);
    std::string declarations = std::string("layout(") + inputLayout(record.geometry.inputType) +
                               (invocations > 1 ? ", invocations = " + std::to_string(invocations) : "") +
                               ") in;\nlayout(" + outputLayout(record.geometry.outputType) +
                               ", max_vertices = " + std::to_string(vertices) +
                               ") out;\n#define MAX_VERTICES_OUT " + std::to_string(vertices) +
                               "\n#define GEOMETRY_INVOCATIONS " + std::to_string(invocations) + "\n";
    // Below GLSL 4.00 the invocations qualifier needs the extension. The line goes in after the
    // file's own #extension lines, ahead of the layout declarations.
    if (invocations > 1 && shaderVersion(source) < 400)
        declarations = "#extension GL_ARB_gpu_shader5 : require\n" + declarations;
    size_t at = declarationStart(source);
    // lineDirective is evaluated before insert runs, so it counts lines in the unmodified source.
    source.insert(at, declarations + lineDirective(source, at));
    const GLchar* text = source.c_str();
    // Only the shader is recompiled; the program picks up the new code at the glLinkProgram in
    // linkProgram.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
}

}  // namespace

GLint maxGeometryVertices(GLint requested, GLint componentsPerVertex)
{
    GLint maxVertices = 0, maxComponents = 0;
    glGetIntegerv(GL_MAX_GEOMETRY_OUTPUT_VERTICES, &maxVertices);
    glGetIntegerv(GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS, &maxComponents);
    // Clamped first by the driver's vertex limit and then by the total component budget divided by
    // the components per vertex; never below 1.
    GLint vertices = std::min(requested, maxVertices);
    if (componentsPerVertex > 0)
        vertices = std::min(vertices, maxComponents / componentsPerVertex);
    return std::max<GLint>(vertices, 1);
}

GLint geometryInvocations(GLint requested, GLint perInvocation)
{
    // One invocation is used when the requested count fits in one, when perInvocation is not
    // positive, or when the driver offers no more than one; otherwise the ceiling of
    // requested/perInvocation is taken, capped at the driver's maximum.
    if (perInvocation <= 0 || requested <= perInvocation || maxInvocations() <= 1)
        return 1;
    return std::min(maxInvocations(), (requested + perInvocation - 1) / perInvocation);
}

bool usesCoreMechanism() { return !nativeFeedback() && !nativeGeometry(); }

void activeVaryingNV(GLuint program, const char* name)
{
    if (nativeFeedback()) {
        glActiveVaryingNV(program, name);
        return;
    }
    // Repeated names are ignored; order of first declaration decides each name's location.
    std::vector<std::string>& names = programs[program].activeVaryings;
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

GLint getVaryingLocationNV(GLuint program, const char* name)
{
    if (nativeFeedback())
        return glGetVaryingLocationNV(program, name);
    // Returns -1 both for a program with no record and for a name never declared active.
    auto found = programs.find(program);
    if (found == programs.end())
        return -1;
    const std::vector<std::string>& names = found->second.activeVaryings;
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : GLint(at - names.begin());
}

void transformFeedbackVaryingsNV(GLuint program, GLsizei count, const GLint* locations,
                                 GLenum bufferMode)
{
    if (nativeFeedback()) {
        glTransformFeedbackVaryingsNV(program, count, locations, bufferMode);
        return;
    }
    // Negative or out-of-range locations are dropped silently, so fewer outputs than `count` may
    // be captured.
    const std::vector<std::string>& names = programs[program].activeVaryings;
    std::vector<const GLchar*> selected;
    for (GLsizei i = 0; i < count; i++)
        if (locations[i] >= 0 && size_t(locations[i]) < names.size())
            selected.push_back(names[locations[i]].c_str());
    // The core call names outputs and takes effect at the next link.
    glTransformFeedbackVaryings(program, GLsizei(selected.size()), selected.data(), bufferMode);
    glLinkProgram(program);
}

void bindBufferOffsetNV(GLenum target, GLuint index, GLuint buffer, GLintptr offset)
{
    if (nativeFeedback()) {
        glBindBufferOffsetNV(target, index, buffer, offset);
        return;
    }
    // Offset 0 binds the whole buffer; any other offset binds the range from there to the buffer's
    // current end.
    if (offset == 0) {
        glBindBufferBase(target, index, buffer);
        return;
    }
    GLint size = 0;
    glGetNamedBufferParameteriv(buffer, GL_BUFFER_SIZE, &size);
    glBindBufferRange(target, index, buffer, offset, size - offset);
}

void beginTransformFeedbackNV(GLenum primitiveMode)
{
    if (nativeFeedback())
        glBeginTransformFeedbackNV(primitiveMode);
    else
        glBeginTransformFeedback(primitiveMode);
}

void endTransformFeedbackNV()
{
    if (nativeFeedback())
        glEndTransformFeedbackNV();
    else
        glEndTransformFeedback();
}

void programParameteriEXT(GLuint program, GLenum name, GLint value)
{
    if (nativeGeometry()) {
        glProgramParameteriEXT(program, name, value);
        return;
    }
    // Creates the record if needed, even for the names that fall through to default.
    ProgramRecord& record = programs[program];
    switch (name) {
    case GL_GEOMETRY_INPUT_TYPE_EXT:
        record.geometry.inputType = value;
        break;
    case GL_GEOMETRY_OUTPUT_TYPE_EXT:
        record.geometry.outputType = value;
        break;
    case GL_GEOMETRY_VERTICES_OUT_EXT:
        record.geometry.verticesOut = value;
        break;
    // Other parameter names go to the core call when it resolves, and they do not set hasGeometry.
    default:
        if (glProgramParameteri)
            glProgramParameteri(program, name, value);
        return;
    }
    record.hasGeometry = true;
}

void linkProgram(GLuint program)
{
    auto found = programs.find(program);
    // The rewrite happens only on the non-native path and only for programs given geometry
    // parameters.
    if (found != programs.end() && found->second.hasGeometry && !nativeGeometry())
        applyGeometryParameters(program, found->second);
    glLinkProgram(program);
}

void forgetProgram(GLuint program) { programs.erase(program); }

}  // namespace compat
