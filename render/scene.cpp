#include "render/scene.h"

#include "engine/engine_state.h"
#include "session/gallery.h"
#include "engine/mesh_geometry.h"
#include "session/view_state.h"
#include "render/component_passes.h"
#include "gl/gl_wrappers.h"
#include "render/glow.h"
#include "render/scene_buffers.h"
#include "render/texture_cache.h"

#include <GL/glew.h>
#include <GL/glu.h>

int viewportWidth = 0, viewportHeight = 0;

namespace {

const GLfloat CLEAR_GREY = 0.3f;
const GLfloat EYE[3] = {0, 70, 70};

void bindNamedTexture(Symbol name)
{
    glBindTexture(GL_TEXTURE_2D, getTexture(name.empty() ? DEFAULT_TEXTURE : name.str())->texture);
}

void sendVertices(GLenum mode, const BoxVertex* v, size_t count)
{
    glBegin(mode);
    for (size_t i = 0; i < count; ++i) {
        glTexCoord2fv(v[i].texCoord);
        glNormal3fv(v[i].normal);
        glVertex3fv(v[i].position);
    }
    glEnd();
}

void drawBuildingImmediate(const Building& building)
{
    MeshGeometry geometry;
    for (const BuildingComponent& c : building.components) {
        if (!isFinite(c))
            continue;  // no place in the world; the buffered path says so once
        const ComponentMesh* mesh = meshOf(c);
        if (!mesh) {
            auto box = [&] { drawComponentBox(c, building.bounds); };
            drawComponentPasses(c.rotation, c.position, [&] { bindNamedTexture(c.texture); }, box, box);
            continue;
        }
        meshGeometry(c, *mesh, geometry);
        drawComponentPasses(
            c.rotation, c.position, [&] { bindNamedTexture(c.texture); },
            [&] {
                for (const MeshDrawPart& part : geometry.parts) {
                    bindNamedTexture(part.texture);
                    sendVertices(GL_TRIANGLES, &geometry.vertices[part.first], part.count);
                }
                bindNamedTexture(c.texture);  // the state a box leaves
            },
            [&] { sendVertices(GL_QUADS, geometry.vertices.data() + geometry.outlineFirst, geometry.outlineCount); });
    }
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

void renderFrame(DrawPath path)
{
    ShaderProgram::useNone();
    FramebufferObject::unbind();
    const int windowWidth = viewportWidth;
    const int windowHeight = viewportHeight;
    if (glowOn) {
        bindGlowTarget();
        setViewport(GLOW_TARGET_WIDTH, GLOW_TARGET_HEIGHT);
    }
    drawScene(path);
    if (glowOn) {
        setViewport(windowWidth, windowHeight);
        drawGlowComposite();
        // Drawing after the frame (Generate Prog) uses its matrices: the
        // window's proportions, not the glow target's.
        setProjection();
    }
}

void setProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(viewportWidth) / viewportHeight, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
}

void drawScene(DrawPath path)
{
    glClearColor(CLEAR_GREY, CLEAR_GREY, CLEAR_GREY, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    setProjection();

    setCamera();

    if (lightsOn)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (texturesOn)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);

    drawBuildings(path);
    drawLikedMarks();
}

void setCamera()
{
    // The light is placed right after the camera, so it stays at the eye in
    // the world whatever the navigation does.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(EYE[0], EYE[1], EYE[2], 0, 0, 0, 0, 1, 0);
    setupLight();

    glRotatef(viewRotX, 1, 0, 0);
    glRotatef(viewRotY, 0, 1, 0);
    glScalef(viewZoom + 1, viewZoom + 1, viewZoom + 1);
    glRotatef(frameTilt, 1, 0, 0);
    glScalef(frameScale, frameScale, frameScale);
    glTranslatef(-frameCentre[0], -frameCentre[1], -frameCentre[2]);
}

// A green plate under each liked building of a gallery, a little wider than
// its footprint and just below the ground, so that it shows as a border.
void drawLikedMarks()
{
    if (!gallery.shown)
        return;
    constexpr float MARGIN = 2.5f, BELOW = 0.3f;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(0.1f, 0.85f, 0.2f);
    for (size_t k = 0; k < gallery.boxes.size() && k < gallery.liked.size(); ++k) {
        if (!gallery.liked[k])
            continue;
        const float* b = gallery.boxes[k].data();
        const float y = b[1] - BELOW;
        glBegin(GL_QUADS);
        glVertex3f(b[0] - MARGIN, y, b[2] - MARGIN);
        glVertex3f(b[0] - MARGIN, y, b[5] + MARGIN);
        glVertex3f(b[3] + MARGIN, y, b[5] + MARGIN);
        glVertex3f(b[3] + MARGIN, y, b[2] - MARGIN);
        glEnd();
    }
    glPopAttrib();
}

void drawBuildings(DrawPath path)
{
    if (path == DrawPath::Buffered && drawBuildingsBuffered())
        return;
    for (const Building& building : buildings)
        drawBuildingImmediate(building);
}

void drawComponentList(const std::vector<BuildingComponent>& components)
{
    drawBuildingImmediate(Building(components));
}

void drawComponentBox(const BuildingComponent& c, const float bounds[6])
{
    BoxVertex v[BOX_VERTICES];
    boxVertices(c, bounds, v);
    for (int face = 0; face < BOX_FACES; ++face) {
        const BoxVertex* corner = v + face * FACE_VERTICES;
        glBegin(GL_QUADS);
        glNormal3fv(corner[0].normal);
        for (int i = 0; i < FACE_VERTICES; ++i) {
            glTexCoord2fv(corner[i].texCoord);
            glVertex3fv(corner[i].position);
        }
        glEnd();
    }
}

void setOrthoProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
