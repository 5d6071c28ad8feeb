// The transform-feedback and geometry-program calls the graphics-card path
// is written against, on whatever the driver offers. Where GLEW reports
// NV_transform_feedback and EXT_geometry_shader4 they pass straight through;
// otherwise they are built from core OpenGL 3.2+:
//   - varyings declared active before linking are remembered per program and
//     handed to glTransformFeedbackVaryings by name, which needs a relink;
//   - geometry input type, output type and vertex count are remembered per
//     program and written into the attached geometry shader as layout
//     qualifiers at link time, the count clamped to what one invocation may
//     emit, and offered to the shader as MAX_VERTICES_OUT; where that is less
//     than asked for and the driver runs several invocations per primitive
//     (GLSL 4.00, ARB_gpu_shader5), as many invocations as make up the count,
//     offered as GEOMETRY_INVOCATIONS: each emits its share.
#pragma once

#include <GL/glew.h>

namespace compat {

void activeVaryingNV(GLuint program, const char* name);
GLint getVaryingLocationNV(GLuint program, const char* name);
void transformFeedbackVaryingsNV(GLuint program, GLsizei count, const GLint* locations,
                                 GLenum bufferMode);
void bindBufferOffsetNV(GLenum target, GLuint index, GLuint buffer, GLintptr offset);
void beginTransformFeedbackNV(GLenum primitiveMode);
void endTransformFeedbackNV();
void programParameteriEXT(GLuint program, GLenum name, GLint value);

// Links the program, first applying remembered geometry parameters.
void linkProgram(GLuint program);
// Drops what is remembered for a program that is being deleted.
void forgetProgram(GLuint program);

// Output vertices one geometry invocation may emit when each vertex carries
// the given number of float components.
GLint maxGeometryVertices(GLint requested, GLint componentsPerVertex);

// Invocations per input primitive that together emit the requested vertices
// at perInvocation each, within the driver's limit; 1 without the feature.
GLint geometryInvocations(GLint requested, GLint perInvocation);

// True when the core OpenGL 3.2 mechanism stands in for both extensions.
bool usesCoreMechanism();

}  // namespace compat
