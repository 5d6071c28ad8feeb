// Thin owners of the OpenGL objects the program makes beyond textures:
// framebuffer objects, shader objects compiled from files and program
// objects, plus builders for ready-to-use render targets and programs.
//
// Every call needs a current context with GLEW initialised; none of them
// changes which context is current. Wrappers are made with new, used through
// pointers and never copied; deleting one deletes its GL object. No wrapper
// tracks binding, completeness, compile or link state: GL holds that.
#pragma once

#include <GL/glew.h>

#include <string>

class FramebufferObject {
public:
    FramebufferObject();
    ~FramebufferObject();
    FramebufferObject(const FramebufferObject&) = delete;
    FramebufferObject& operator=(const FramebufferObject&) = delete;

    void bind();
    static void unbind();  // back to the window's framebuffer

    // The attach calls act on whichever framebuffer is bound, so bind first.
    void attachTexture1D(GLenum attachment, GLuint texture, GLint level);
    void attachTexture2D(GLenum attachment, GLenum target, GLuint texture, GLint level);
    void attachTexture3D(GLenum attachment, GLuint texture, GLint level, GLint layer);
    void attachRenderbuffer(GLenum attachment, GLuint renderbuffer);

    GLuint getId() const { return id; }

private:
    GLuint id = 0;  // framebuffer name
};

class Shader {
public:
    // Compiles the file's text as a shader of the given type. A missing or
    // empty file compiles nothing and leaves a log saying so.
    Shader(GLenum type, const std::string& fileName);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    GLuint getId() const { return id; }
    std::string getInfoLog() const;  // at most INFO_LOG_SIZE - 1 characters

private:
    GLuint id = 0;          // shader name
    std::string readError;  // set only when the file gave no source text
};

class ShaderProgram {
public:
    ShaderProgram();
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void attach(const Shader* shader);
    void detach(const Shader* shader);
    void link();
    void use();
    static void useNone();  // back to the fixed-function pipeline

    GLuint getId() const { return id; }
    std::string getInfoLog() const;  // at most INFO_LOG_SIZE - 1 characters

    // A geometry-shader program parameter; must precede link().
    void setParameter(GLenum name, GLint value);

private:
    GLuint id = 0;  // program name
};

constexpr int INFO_LOG_SIZE = 4000;  // bytes read of a shader or program log

// The whole file plus a NUL terminator in a malloc'd buffer (release with
// free), or null for a null path, an unreadable file or an empty file.
char* readTextFile(const char* path);

// A bound 2-D texture: linear filters, clamped, level 0 allocated without data.
GLuint createTexture(int width, int height, GLint internalFormat, GLenum format, GLenum type);
// A bound renderbuffer with storage of the given format.
GLuint createRenderbuffer(int width, int height, GLenum internalFormat);
// A linked program of the two files; the caller owns the program and both shaders.
ShaderProgram* createProgram(const char* vertexFile, const char* fragmentFile,
                             Shader*& vertexShader, Shader*& fragmentShader);
// A bound framebuffer with an RGBA8 colour texture and a depth renderbuffer.
FramebufferObject* createFramebufferWithDepth(int width, int height, GLuint& colorTexture,
                                              GLuint& depthRenderbuffer);
// A bound framebuffer with an RGBA8 colour texture only.
FramebufferObject* createFramebuffer(int width, int height, GLuint& colorTexture);
