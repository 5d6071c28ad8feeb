#include "render/scene.h"

#include "engine/engine_state.h"
#include "engine/view_state.h"
#include "render/gl_wrappers.h"
#include "render/glow.h"
#include "render/texture_cache.h"

#include <GL/glew.h>
#include <GL/glu.h>

int viewportWidth = 0, viewportHeight = 0;

namespace {

const GLfloat CLEAR_GREY = 0.3f;
const GLfloat EYE[3] = {0, 70, 70};
const GLfloat WHITE[4] = {1, 1, 1, 1};

// Per component: its own frame, its texture, the fill pass and the outline
// pass. Rz * Ry * Rx * (position + p) is the scope convention of a component.
void drawComponent(const BuildingComponent& c, const float bounds[6])
{
    glPushMatrix();
    glRotatef(c.rotation[2], 0, 0, 1);
    glRotatef(c.rotation[1], 0, 1, 0);
    glRotatef(c.rotation[0], 1, 0, 0);
    glTranslatef(c.position[0], c.position[1], c.position[2]);

    glBindTexture(GL_TEXTURE_2D, getTexture(c.texture.empty() ? DEFAULT_TEXTURE : c.texture)->texture);

    glLineWidth(1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, WHITE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, WHITE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawComponentBox(c, bounds);

    // The outline keeps the texture as it is, so textured lines come out as
    // red modulated by the texture.
    if (linesOn) {
        glDisable(GL_LIGHTING);
        glLineWidth(4);
        glColor3f(1, 0, 0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawComponentBox(c, bounds);
        glColor3f(1, 1, 1);
        if (lightsOn)
            glEnable(GL_LIGHTING);
    }
    glPopMatrix();
}

void drawBuilding(const Building& building)
{
    for (const BuildingComponent& c : building.components)
        drawComponent(c, building.bounds);
}

}  // namespace

void initGraphics()
{
    setupLight();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glewInit();  // its result is not needed: a missing entry point shows in the features using it
    getTexture(DEFAULT_TEXTURE);
}

void setupLight()
{
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1};
    const GLfloat position[4] = {EYE[0], EYE[1], EYE[2], 1};
    const GLfloat diffuse[4] = {0.9f, 0.9f, 0.9f, 1};
    const GLfloat specular[4] = {0.5f, 0.5f, 0.5f, 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
}

void setViewport(int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
}

void renderFrame()
{
    ShaderProgram::useNone();
    FramebufferObject::unbind();
    const int windowWidth = viewportWidth;
    const int windowHeight = viewportHeight;
    if (glowOn) {
        bindGlowTarget();
        setViewport(GLOW_TARGET_WIDTH, GLOW_TARGET_HEIGHT);
    }
    drawScene();
    if (glowOn) {
        setViewport(windowWidth, windowHeight);
        drawGlowComposite();
    }
}

void drawScene()
{
    glClearColor(CLEAR_GREY, CLEAR_GREY, CLEAR_GREY, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(viewportWidth) / viewportHeight, 1, 1000);

    // The light is placed right after the camera, so it stays at the eye in
    // the world whatever the navigation does.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(EYE[0], EYE[1], EYE[2], 0, 0, 0, 0, 1, 0);
    setupLight();

    glRotatef(viewRotX, 1, 0, 0);
    glRotatef(viewRotY, 0, 1, 0);
    glScalef(viewZoom + 1, viewZoom + 1, viewZoom + 1);

    if (lightsOn)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (texturesOn)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);

    drawBuildings();
}

void drawBuildings()
{
    for (const Building& building : buildings)
        drawBuilding(building);
}

void drawComponentList(const std::vector<BuildingComponent>& components)
{
    drawBuilding(Building(components));
}

void drawComponentBox(const BuildingComponent& c, const float bounds[6])
{
    const float sx = c.size[0], sy = c.size[1], sz = c.size[2];

    // Texture coordinates of the box's near and far side per axis: the whole
    // image once per face, or a share of SPAN_TEXTURE_REPEATS across the
    // building so that the texture runs on over neighbouring components.
    float t0[3] = {0, 0, 0}, t1[3] = {1, 1, 1};
    if (c.spanTexture) {
        for (int k = 0; k < 3; ++k) {
            // A building flat along an axis has nothing to spread over; 0
            // keeps the coordinates finite for the outlines of its flat faces.
            const float extent = bounds[k + 3] - bounds[k];
            if (extent <= 0) {
                t0[k] = t1[k] = 0;
                continue;
            }
            t0[k] = SPAN_TEXTURE_REPEATS * (c.position[k] - bounds[k]) / extent;
            t1[k] = SPAN_TEXTURE_REPEATS * (c.position[k] + c.size[k] - bounds[k]) / extent;
        }
    }
    const float tx0 = t0[0], ty0 = t0[1], tz0 = t0[2];
    const float tx1 = t1[0], ty1 = t1[1], tz1 = t1[2];

    // Each face counter-clockwise as seen from outside.
    glBegin(GL_QUADS);  // bottom
    glNormal3f(0, -1, 0);
    glTexCoord2f(tx0, tz0); glVertex3f(0, 0, 0);
    glTexCoord2f(tx1, tz0); glVertex3f(sx, 0, 0);
    glTexCoord2f(tx1, tz1); glVertex3f(sx, 0, sz);
    glTexCoord2f(tx0, tz1); glVertex3f(0, 0, sz);
    glEnd();

    glBegin(GL_QUADS);  // top
    glNormal3f(0, 1, 0);
    glTexCoord2f(tx0, tz1); glVertex3f(0, sy, sz);
    glTexCoord2f(tx1, tz1); glVertex3f(sx, sy, sz);
    glTexCoord2f(tx1, tz0); glVertex3f(sx, sy, 0);
    glTexCoord2f(tx0, tz0); glVertex3f(0, sy, 0);
    glEnd();

    glBegin(GL_QUADS);  // back, z = 0
    glNormal3f(0, 0, -1);
    glTexCoord2f(tx0, ty1); glVertex3f(0, sy, 0);
    glTexCoord2f(tx1, ty1); glVertex3f(sx, sy, 0);
    glTexCoord2f(tx1, ty0); glVertex3f(sx, 0, 0);
    glTexCoord2f(tx0, ty0); glVertex3f(0, 0, 0);
    glEnd();

    glBegin(GL_QUADS);  // front, z = s.z
    glNormal3f(0, 0, 1);
    glTexCoord2f(tx0, ty0); glVertex3f(0, 0, sz);
    glTexCoord2f(tx1, ty0); glVertex3f(sx, 0, sz);
    glTexCoord2f(tx1, ty1); glVertex3f(sx, sy, sz);
    glTexCoord2f(tx0, ty1); glVertex3f(0, sy, sz);
    glEnd();

    glBegin(GL_QUADS);  // left, x = 0
    glNormal3f(-1, 0, 0);
    glTexCoord2f(tz1, ty0); glVertex3f(0, 0, sz);
    glTexCoord2f(tz1, ty1); glVertex3f(0, sy, sz);
    glTexCoord2f(tz0, ty1); glVertex3f(0, sy, 0);
    glTexCoord2f(tz0, ty0); glVertex3f(0, 0, 0);
    glEnd();

    glBegin(GL_QUADS);  // right, x = s.x
    glNormal3f(1, 0, 0);
    glTexCoord2f(tz0, ty0); glVertex3f(sx, 0, 0);
    glTexCoord2f(tz0, ty1); glVertex3f(sx, sy, 0);
    glTexCoord2f(tz1, ty1); glVertex3f(sx, sy, sz);
    glTexCoord2f(tz1, ty0); glVertex3f(sx, 0, sz);
    glEnd();
}

void setOrthoProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
