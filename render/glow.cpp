#include "render/glow.h"

#include "gl/gl_wrappers.h"
#include "render/viewport.h"

#include <GL/glew.h>

#include <iostream>

namespace {

// The blur runs at a quarter of the target's size: four times cheaper per
// pass, and each blur pixel reaches four scene pixels further.
constexpr int GLOW_REDUCTION = 4;
constexpr int BLUR_WIDTH = GLOW_TARGET_WIDTH / GLOW_REDUCTION;
constexpr int BLUR_HEIGHT = GLOW_TARGET_HEIGHT / GLOW_REDUCTION;
constexpr float GLOW_THRESHOLD = 0.55f;  // brightest channel where the glow begins
constexpr float GLOW_KNEE = 0.35f;       // ramp from no glow to full glow
constexpr float GLOW_STRENGTH = 1.6f;    // gain of the blurred light

struct GlowPass {
    FramebufferObject* target = nullptr;
    GLuint texture = 0;  // colour of target, read by the next pass
};

bool built = false;
GLuint sceneDepth = 0;
GlowPass scene, bright, across, down;
ShaderProgram* brightProgram = nullptr;
ShaderProgram* blurProgram = nullptr;

// A linked program, or null after one console line with the log's first line.
ShaderProgram* buildProgram(const char* fragmentFile)
{
    Shader* vertex = nullptr;
    Shader* fragment = nullptr;
    ShaderProgram* program = createProgram("shaders/glow.vert", fragmentFile, vertex, fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program->getId(), GL_LINK_STATUS, &linked);
    if (!linked) {
        std::string log = fragment->getInfoLog() + vertex->getInfoLog() + program->getInfoLog();
        log = log.substr(0, log.find('\n'));
        std::cout << "Glow shader not built: " << fragmentFile << ": " << log << std::endl;
        delete program;
        program = nullptr;
    }
    delete vertex;
    delete fragment;
    return program;
}

void build()
{
    bright.target = createFramebuffer(BLUR_WIDTH, BLUR_HEIGHT, bright.texture);
    across.target = createFramebuffer(BLUR_WIDTH, BLUR_HEIGHT, across.texture);
    down.target = createFramebuffer(BLUR_WIDTH, BLUR_HEIGHT, down.texture);
    scene.target = createFramebufferWithDepth(GLOW_TARGET_WIDTH, GLOW_TARGET_HEIGHT,
                                              scene.texture, sceneDepth);
    // Stretched over a window of another size, or blurred to its border, a
    // target must repeat its edge pixels rather than fade into the border colour.
    for (GLuint texture : {scene.texture, bright.texture, across.texture, down.texture}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    brightProgram = buildProgram("shaders/glow_bright.frag");
    blurProgram = buildProgram("shaders/glow_blur.frag");
    ShaderProgram::useNone();
    built = true;
}

// A quad over the view's full height from x = -halfWidth to halfWidth,
// counter-clockwise, showing the texture from s = s0 to s1 and t = 0 to 1.
void drawViewQuad(float halfWidth = 1, float s0 = 0, float s1 = 1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, 0); glVertex3f(-halfWidth, -1, 0);
    glTexCoord2f(s1, 0); glVertex3f(halfWidth, -1, 0);
    glTexCoord2f(s1, 1); glVertex3f(halfWidth, 1, 0);
    glTexCoord2f(s0, 1); glVertex3f(-halfWidth, 1, 0);
    glEnd();
}

// The target's picture over the window without distortion and at the scale
// of a frame without the glow: both have the 45-degree vertical field of
// view, so the target fills the window's height. A window narrower than the
// target shows the middle of the target's width; a wider one shows all of it
// in its middle, its sides left in the clear colour, which is the scene's
// background.
void drawTargetOverView()
{
    const float targetAspect = float(GLOW_TARGET_WIDTH) / GLOW_TARGET_HEIGHT;
    const float viewAspect = viewportHeight > 0 ? float(viewportWidth) / viewportHeight : targetAspect;
    if (viewAspect < targetAspect) {
        const float shown = viewAspect / targetAspect;
        drawViewQuad(1, 0.5f - shown / 2, 0.5f + shown / 2);
    } else {
        drawViewQuad(targetAspect / viewAspect);
    }
}

void setUniform(ShaderProgram* program, const char* name, float x, float y)
{
    glUniform2f(glGetUniformLocation(program->getId(), name), x, y);
}

void setUniform(ShaderProgram* program, const char* name, float x)
{
    glUniform1f(glGetUniformLocation(program->getId(), name), x);
}

// One full-size pass of program from source into the reduced target.
void runPass(ShaderProgram* program, const GlowPass& target, GLuint source)
{
    target.target->bind();
    glViewport(0, 0, BLUR_WIDTH, BLUR_HEIGHT);
    program->use();
    glUniform1i(glGetUniformLocation(program->getId(), "source"), 0);
    glBindTexture(GL_TEXTURE_2D, source);
    drawViewQuad();
}

// Bright parts of the scene, then blurred across and down.
bool blurBrightParts()
{
    if (!brightProgram || !blurProgram)
        return false;
    glDisable(GL_BLEND);
    brightProgram->use();
    setUniform(brightProgram, "texel", 1.0f / GLOW_TARGET_WIDTH, 1.0f / GLOW_TARGET_HEIGHT);
    setUniform(brightProgram, "threshold", GLOW_THRESHOLD);
    setUniform(brightProgram, "knee", GLOW_KNEE);
    runPass(brightProgram, bright, scene.texture);

    blurProgram->use();
    setUniform(blurProgram, "pixelStep", 1.0f / BLUR_WIDTH, 0);
    setUniform(blurProgram, "strength", 1);
    runPass(blurProgram, across, bright.texture);

    setUniform(blurProgram, "pixelStep", 0, 1.0f / BLUR_HEIGHT);
    setUniform(blurProgram, "strength", GLOW_STRENGTH);
    runPass(blurProgram, down, across.texture);
    return true;
}

}  // namespace

void bindGlowTarget()
{
    if (!built)
        build();
    scene.target->bind();
}

void drawGlowComposite()
{
    // The progressive derivation draws between frames under whatever the
    // last frame left: keep the scene's matrices, lighting, texturing and
    // polygon mode for it, as a frame without the glow does.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glDisable(GL_LIGHTING);
    // The passes draw flat quads over whole targets: nothing to hide, and
    // they must be filled though the last outline pass left lines on.
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const bool glowReady = built && blurBrightParts();

    ShaderProgram::useNone();
    FramebufferObject::unbind();
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 0.9f);
    setOrthoProjection();
    glBindTexture(GL_TEXTURE_2D, scene.texture);
    glEnable(GL_TEXTURE_2D);
    drawTargetOverView();

    // The glow adds light: additive blending can only brighten the scene.
    if (glowReady) {
        glColor4f(1, 1, 1, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, down.texture);
        drawTargetOverView();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
