/*
 * Wraps OpenGL framebuffer, shader and program objects. Each wrapper's constructor makes the GL
 * name and its destructor deletes it. Calls go straight to GL, except that program linking,
 * parameters and deletion go through compat. Shader reads its source through readTextFile and
 * keeps a read failure in place of GL's log. The builders chain these: createProgram compiles two
 * shaders, attaches them and links. The framebuffer builders make the storage first, then bind the
 * new framebuffer so the attach calls land on it, and leave it bound.
 */
#include "gl/gl_wrappers.h"

#include "gl/transform_feedback.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

// ---- FramebufferObject ----

FramebufferObject::FramebufferObject() { glGenFramebuffersEXT(1, &id); }

// Deleting a bound framebuffer makes GL go back to the window's framebuffer (name 0).
FramebufferObject::~FramebufferObject() { glDeleteFramebuffersEXT(1, &id); }

void FramebufferObject::bind() { glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, id); }

void FramebufferObject::unbind() { glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); }

void FramebufferObject::attachTexture1D(GLenum attachment, GLuint texture, GLint level)
{
    glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_1D, texture, level);
}

// The target is passed on, so a cube-map face can be attached as well as a plain GL_TEXTURE_2D.
void FramebufferObject::attachTexture2D(GLenum attachment, GLenum target, GLuint texture,
                                        GLint level)
{
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture, level);
}

void FramebufferObject::attachTexture3D(GLenum attachment, GLuint texture, GLint level,
                                        GLint layer)
{
    // layer picks the one slice of the 3-D texture that is drawn into.
    glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_3D, texture, level,
                              layer);
}

void FramebufferObject::attachRenderbuffer(GLenum attachment, GLuint renderbuffer)
{
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT,
                                 renderbuffer);
}

// ---- Shader ----

Shader::Shader(GLenum type, const std::string& fileName)
{
    // The name is made before the file is read, so even a failed read leaves a name for getId and
    // the destructor.
    id = glCreateShader(type);
    char* source = readTextFile(fileName.c_str());
    if (!source) {
        // Nothing to compile: GL's own log would be empty, which reads as success.
        readError = "cannot read shader file " + fileName;
        return;
    }
    const GLchar* text = source;
    // One NUL-terminated string: with a null length array, GL reads each string up to its
    // terminator.
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    // GL has copied the text at glShaderSource, so the buffer can be freed once compiling is done.
    free(source);
}

// GL puts off deleting a shader that is still attached to a program until it is detached.
Shader::~Shader() { glDeleteShader(id); }

std::string Shader::getInfoLog() const
{
    // A failed read leaves GL with nothing compiled and an empty log, so the read message is
    // returned instead.
    if (!readError.empty())
        return readError;
    // The buffer starts zeroed, so the string ends even when GL writes nothing.
    std::vector<char> log(INFO_LOG_SIZE, 0);
    glGetShaderInfoLog(id, INFO_LOG_SIZE, nullptr, log.data());
    return log.data();
}

// ---- ShaderProgram ----

ShaderProgram::ShaderProgram() { id = glCreateProgram(); }

ShaderProgram::~ShaderProgram()
{
    // compat gets the name while it still refers to this program; after glDeleteProgram, GL may
    // give the same name to another program.
    compat::forgetProgram(id);
    glDeleteProgram(id);
}

void ShaderProgram::attach(const Shader* shader) { glAttachShader(id, shader->getId()); }

void ShaderProgram::detach(const Shader* shader) { glDetachShader(id, shader->getId()); }

void ShaderProgram::link() { compat::linkProgram(id); }

void ShaderProgram::use() { glUseProgram(id); }

void ShaderProgram::useNone() { glUseProgram(0); }

std::string ShaderProgram::getInfoLog() const
{
    std::vector<char> log(INFO_LOG_SIZE, 0);
    glGetProgramInfoLog(id, INFO_LOG_SIZE, nullptr, log.data());
    return log.data();
}

void ShaderProgram::setParameter(GLenum name, GLint value)
{
    compat::programParameteriEXT(id, name, value);
}

// ---- Builders ----

char* readTextFile(const char* path)
{
    if (!path)
        return nullptr;
    FILE* file = fopen(path, "rt");
    if (!file)
        return nullptr;
    char* text = nullptr;
    fseek(file, 0, SEEK_END);
    // ftell gives -1 on failure, and the size check below turns that away too.
    long size = ftell(file);
    rewind(file);
    // A folder opens too; its end may lie at the largest offset, and reading
    // it gives nothing. Neither is a text to allocate for.
    if (size >= 1 && size < LONG_MAX)
        text = static_cast<char*>(malloc(size + 1));
    if (text) {
        // Text mode may shrink line ends, so terminate after what was read.
        size_t got = fread(text, 1, size, file);
        // got is at most size, so the terminator falls inside the size + 1 bytes.
        text[got] = '\0';
        if (got == 0) {
            free(text);
            text = nullptr;
        }
    }
    fclose(file);
    return text;
}

GLuint createTexture(int width, int height, GLint internalFormat, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Only level 0 is allocated, which is enough because the linear minifying filter uses no
    // mipmaps.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    return texture;
}

GLuint createRenderbuffer(int width, int height, GLenum internalFormat)
{
    GLuint renderbuffer = 0;
    glGenRenderbuffersEXT(1, &renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    // GL_DEPTH_COMPONENT is unsized, so the driver chooses how many depth bits the storage gets.
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
    return renderbuffer;
}

ShaderProgram* createProgram(const char* vertexFile, const char* fragmentFile,
                             Shader*& vertexShader, Shader*& fragmentShader)
{
    ShaderProgram* program = new ShaderProgram();
    // A null file name is passed on as "", which fopen cannot open, so that shader's log reports
    // the read failure.
    vertexShader = new Shader(GL_VERTEX_SHADER, vertexFile ? vertexFile : "");
    fragmentShader = new Shader(GL_FRAGMENT_SHADER, fragmentFile ? fragmentFile : "");
    program->attach(vertexShader);
    program->attach(fragmentShader);
    // The link result is not checked here; the caller reads program->getInfoLog().
    program->link();
    return program;
}

FramebufferObject* createFramebuffer(int width, int height, GLuint& colorTexture)
{
    colorTexture = createTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    FramebufferObject* framebuffer = new FramebufferObject();
    // Bound first because the attach calls act on the bound framebuffer; it stays bound, so later
    // drawing goes into the texture until unbind.
    framebuffer->bind();
    framebuffer->attachTexture2D(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
    return framebuffer;
}

FramebufferObject* createFramebufferWithDepth(int width, int height, GLuint& colorTexture,
                                              GLuint& depthRenderbuffer)
{
    colorTexture = createTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    depthRenderbuffer = createRenderbuffer(width, height, GL_DEPTH_COMPONENT);
    FramebufferObject* framebuffer = new FramebufferObject();
    framebuffer->bind();
    framebuffer->attachTexture2D(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
    framebuffer->attachRenderbuffer(GL_DEPTH_ATTACHMENT_EXT, depthRenderbuffer);
    return framebuffer;
}
