/*
 * Draws one frame with the fixed-function pipeline. renderFrame may send drawScene's output to the
 * glow target and composite it afterwards. drawScene clears, sets projection and camera with
 * light, switches lighting and texturing per settings, then draws buildings and liked marks.
 * Buildings go through the buffered path when it accepts them, otherwise component by component
 * here. Each component is drawn through drawComponentPasses with a texture bind, a fill and an
 * outline callback.
 */
#include "render/scene.h"

#include "scene/mesh_geometry.h"
#include "gl/gl_wrappers.h"
#include "render/component_passes.h"
#include "render/glow.h"
#include "render/scene_buffers.h"
#include "render/texture_cache.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace {

const GLfloat CLEAR_GREY = 0.3f;
// Both the camera's eye in setCamera and light 0's position in setupLight, so a light set right
// after gluLookAt sits at the eye.
const GLfloat EYE[3] = {0, 70, 70};

void bindNamedTexture(Symbol name)
{
    // An empty name falls back to DEFAULT_TEXTURE, as the buffered path's texture slots do, so
    // both paths bind the same texture.
    glBindTexture(GL_TEXTURE_2D, getTexture(name.empty() ? DEFAULT_TEXTURE : name.str())->texture);
}

// Texture coordinate and normal are set before each glVertex3fv, which emits the vertex with the
// current attributes.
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

void drawBuildingImmediate(const Building& building, const RenderSettings& settings)
{
    MeshGeometry geometry;
    for (const BuildingComponent& c : building.components) {
        if (!isFinite(c))
            continue;  // no place in the world; the buffered path says so once
        const ComponentMesh* mesh = meshOf(c);
        if (!mesh) {
            auto box = [&] { drawComponentBox(c, building.bounds); };
            // A component without a mesh uses its box for both fill and outline passes, as the
            // buffered path's drawOutline does for boxes.
            drawComponentPasses(settings, c.rotation, c.position, [&] { bindNamedTexture(c.texture); }, box, box);
            continue;
        }
        meshGeometry(c, *mesh, geometry);
        drawComponentPasses(
            settings, c.rotation, c.position, [&] { bindNamedTexture(c.texture); },
            [&] {
                for (const MeshDrawPart& part : geometry.parts) {
                    bindNamedTexture(part.texture);
                    sendVertices(GL_TRIANGLES, &geometry.vertices[part.first], part.count);
                }
                // Rebinding the component's own texture after the parts leaves the same bound
                // texture a box would.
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

void renderFrame(const FrameContent& frame, DrawPath path)
{
    // Whatever an earlier pass left bound, the frame starts from no program and the window
    // framebuffer.
    ShaderProgram::useNone();
    FramebufferObject::unbind();
    // Read before the glow's setViewport changes the viewport, so the window's size can be
    // restored for the composite.
    const int windowWidth = viewportWidth;
    const int windowHeight = viewportHeight;
    if (frame.settings.glow) {
        bindGlowTarget();
        setViewport(GLOW_TARGET_WIDTH, GLOW_TARGET_HEIGHT);
    }
    drawScene(frame, path);
    if (frame.settings.glow) {
        setViewport(windowWidth, windowHeight);
        drawGlowComposite();
        // Drawing after the frame (Generate Prog) uses its matrices: the
        // window's proportions, not the glow target's.
        setProjection();
    }
}

void drawScene(const FrameContent& frame, DrawPath path)
{
    glClearColor(CLEAR_GREY, CLEAR_GREY, CLEAR_GREY, 0);
    // Both buffers are cleared every frame, so nothing drawn before this survives into the scene.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    setProjection();

    setCamera(frame.view);

    // Set every frame because initGraphics enables both and the settings may turn them off.
    if (frame.settings.lights)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (frame.settings.textures)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);

    drawBuildings(frame.buildings, frame.settings, path);
    drawLikedMarks(frame.likedBoxes);
}

void setCamera(const ViewPose& view)
{
    // The light is placed right after the camera, so it stays at the eye in
    // the world whatever the navigation does.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(EYE[0], EYE[1], EYE[2], 0, 0, 0, 0, 1, 0);
    setupLight();

    glRotatef(view.rotX, 1, 0, 0);
    glRotatef(view.rotY, 0, 1, 0);
    // Adding 1 makes a zoom of 0 leave the scale at 1, and a zoom of 1 doubles it.
    glScalef(view.zoom + 1, view.zoom + 1, view.zoom + 1);
    glRotatef(view.tilt, 1, 0, 0);
    glScalef(view.scale, view.scale, view.scale);
    glTranslatef(-view.centre[0], -view.centre[1], -view.centre[2]);
}

// A green plate under each box, a little wider than its footprint and just
// below the ground, so that it shows as a border.
void drawLikedMarks(const std::vector<std::array<float, 6>>& boxes)
{
    if (boxes.empty())
        return;
    constexpr float MARGIN = 2.5f, BELOW = 0.3f;
    // The pushed bits restore lighting, texturing, culling and the current colour for whatever
    // draws next; culling is off so the flat plate shows from either side.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(0.1f, 0.85f, 0.2f);
    for (const std::array<float, 6>& box : boxes) {
        const float* b = box.data();
        // Box is min x, y, z then max x, y, z, so the plate lies BELOW under the bottom; for x
        // from 0 to 10 it spans -2.5 to 12.5.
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

void drawBuildings(const std::vector<Building>& buildings, const RenderSettings& settings, DrawPath path)
{
    // The buffered path returns false when it cannot draw, such as when back faces are not culled
    // or the buffer cannot hold the vertices, and then every building is drawn immediately
    // instead.
    if (path == DrawPath::Buffered && drawBuildingsBuffered(buildings, settings))
        return;
    for (const Building& building : buildings)
        drawBuildingImmediate(building, settings);
}

void drawComponentList(const std::vector<BuildingComponent>& components, const RenderSettings& settings)
{
    drawBuildingImmediate(Building(components), settings);
}

void drawComponentBox(const BuildingComponent& c, const float bounds[6])
{
    BoxVertex v[BOX_VERTICES];
    boxVertices(c, bounds, v);
    for (int face = 0; face < BOX_FACES; ++face) {
        const BoxVertex* corner = v + face * FACE_VERTICES;
        glBegin(GL_QUADS);
        // One normal per face suffices because each box face is flat.
        glNormal3fv(corner[0].normal);
        for (int i = 0; i < FACE_VERTICES; ++i) {
            glTexCoord2fv(corner[i].texCoord);
            glVertex3fv(corner[i].position);
        }
        glEnd();
    }
}
