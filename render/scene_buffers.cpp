#include "render/scene_buffers.h"

#include "base/task_pool.h"

#include "scene/box_geometry.h"
#include "scene/component_frame.h"
#include "scene/digest.h"
#include "scene/mesh_geometry.h"
#include "render/component_passes.h"
#include "render/draw_plan.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

static_assert(sizeof(BoxVertex) == 8 * sizeof(GLfloat), "BoxVertex is GL_T2F_N3F_V3F");

namespace {

// How far an outline's fragments reach beyond the box: half its width across
// the line, and along it too where a driver squares off its ends, so at a
// corner along the diagonal; a pixel more for pixel centres and to spare.
const double CULL_MARGIN_PIXELS = OUTLINE_WIDTH / 2 * std::sqrt(2.0) + 1;
// Larger viewports are drawn without hidden-component culling, whose depth
// per pixel would then cost more memory than it saves time.
constexpr long MAX_OCCLUSION_PIXELS = 1L << 23;
// Vertex buffers beyond this are left to the immediate path: a buffer that
// size would rather take the memory the derivation needs.
constexpr size_t MAX_BUFFER_BYTES = size_t(1) << 30;
constexpr size_t UPLOAD_CHUNK = 1 << 14;  // vertices staged per glBufferSubData
// Draws sent between flushes: enough to keep a flush's own cost small.
constexpr int FLUSH_DRAWS = 256;

// What a frame needs of a component, kept apart from the components
// themselves, whose other fields would crowd the cache.
struct ComponentDraw {
    GLint first;        // first vertex in the buffer
    GLsizei count;      // FACE_VERTICES per face with area; 0 draws nothing
    unsigned texture;   // index into Cache::textureNames
    float rotation[3];  // the component's own
    float position[3];
    int mesh;           // index into Cache::meshes; -1 for a box
};

// A component's mesh in the buffer (scene/mesh_geometry.h): its parts'
// triangles, each with its texture, then its outline's quads.
struct MeshDraw {
    struct Part {
        GLint first;
        GLsizei count;
        unsigned texture;
    };
    std::vector<Part> parts;
    GLint outlineFirst;
    GLsizei outlineCount;
};

struct Cache {
    GLuint buffer = 0;         // made on first use, refilled on every change
    bool built = false;        // the records describe the buildings of `fingerprint`
    bool usable = false;       // and the buffer holds their vertices
    std::uint64_t fingerprint = 0;
    std::vector<ComponentDraw> components;  // in drawing order
    std::vector<BoxPlacement> placements;   // one per component
    std::vector<BoxGroup> groups;           // one per building
    std::vector<MeshDraw> meshes;           // of the components that carry one
    std::vector<std::string> textureNames;  // distinct, in order of first use
    std::vector<GLuint> textureIds;         // looked up again every frame
    DrawPlan plan;                          // remade every frame
    SceneBufferStats stats;
};
Cache cache;
int hiddenSearchThreads = 0;  // 0: the machine's

// ---- Building the records and the buffer ----

// The box's corners where the export puts them (ComponentFrame), and the box
// around them, widened for GL's single precision. A component with a value that
// is not finite can be anywhere: its bounds are NaN. A component with a mesh
// is placed by the box around its fitted mesh, and hides nothing behind it:
// a mesh need not cover its box.
BoxPlacement placeBox(const BuildingComponent& c, const ComponentMesh* mesh)
{
    BoxPlacement placement{};
    float low[3] = {0, 0, 0}, high[3] = {c.size[0], c.size[1], c.size[2]};
    if (mesh) {
        const MeshFit fit = meshFit(c, *mesh);
        float a[3], b[3];
        fitPoint(fit, mesh->bounds, a);
        fitPoint(fit, mesh->bounds + 3, b);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(a[k], b[k]);
            high[k] = std::max(a[k], b[k]);
        }
    } else {
        for (int face = 0; face < BOX_FACES; ++face)
            placement.faceMask |= boxFaceHasArea(c, face) << face;
    }
    placement.hollow = c.shape != SHAPE_BOX;
    bool finite = true;
    for (int k = 0; k < 3; ++k)
        finite = finite && std::isfinite(c.position[k]) && std::isfinite(c.size[k]) &&
                 std::isfinite(c.rotation[k]);
    if (!finite) {
        std::fill(placement.box, placement.box + 6, NAN);
        return placement;
    }
    const ComponentFrame frame(c);
    double least[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, most[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double reach = 1;
    for (int corner = 0; corner < 8; ++corner) {
        double local[3], world[3];
        for (int k = 0; k < 3; ++k) {
            local[k] = (corner >> k) & 1 ? high[k] : low[k];
            reach = std::fmax(reach, std::fabs(double(c.position[k]) + local[k]));
        }
        frame.toWorld(local, world);
        for (int k = 0; k < 3; ++k) {
            placement.corners[corner][k] = float(world[k]);
            least[k] = std::fmin(least[k], world[k]);
            most[k] = std::fmax(most[k], world[k]);
        }
    }
    const double pad = 1e-4 * reach;
    for (int k = 0; k < 3; ++k) {
        placement.box[k] = float(least[k] - pad);
        placement.box[k + 3] = float(most[k] + pad);
    }
    placement.cornersKnown = true;
    return placement;
}

void unite(Bounds into, const Bounds box)
{
    for (int k = 0; k < 3; ++k) {
        // A NaN anywhere keeps the union unknown.
        into[k] = std::isnan(box[k]) ? box[k] : std::min(into[k], box[k]);
        into[k + 3] = std::isnan(box[k + 3]) ? box[k + 3] : std::max(into[k + 3], box[k + 3]);
    }
}

// Records for every component, and the distinct textures in order of first
// use, loaded now as the immediate path's first frame would load them.
size_t buildRecords(const std::vector<Building>& buildings)
{
    cache.components.clear();
    cache.placements.clear();
    cache.groups.clear();
    cache.meshes.clear();
    cache.textureNames.clear();
    std::map<std::string, unsigned> slots;
    const std::string defaultName = DEFAULT_TEXTURE;
    auto slotOf = [&](Symbol texture) {
        const std::string& name = texture.empty() ? defaultName : texture.str();
        auto slot = slots.find(name);
        if (slot == slots.end()) {
            slot = slots.emplace(name, unsigned(cache.textureNames.size())).first;
            cache.textureNames.push_back(name);
            getTexture(name);
        }
        return slot->second;
    };
    MeshGeometry geometry;
    size_t vertices = 0;
    size_t notFinite = 0;  // components with no place in the world: never drawn
    for (const Building& building : buildings) {
        BoxGroup group{cache.components.size(), 0, {INFINITY, INFINITY, INFINITY,
                                                     -INFINITY, -INFINITY, -INFINITY}};
        for (const BuildingComponent& c : building.components) {
            if (!isFinite(c)) {
                ++notFinite;
                continue;
            }
            const ComponentMesh* mesh = meshOf(c);
            const BoxPlacement placement = placeBox(c, mesh);
            ComponentDraw draw{};
            draw.first = vertices <= size_t(INT_MAX) ? GLint(vertices) : 0;
            draw.texture = slotOf(c.texture);
            draw.mesh = -1;
            if (mesh) {
                // Its parts take their own textures, which load now as well.
                meshGeometry(c, *mesh, geometry);
                MeshDraw drawn;
                for (const MeshDrawPart& part : geometry.parts)
                    drawn.parts.push_back(MeshDraw::Part{GLint(vertices + part.first), GLsizei(part.count),
                                                         slotOf(part.texture)});
                drawn.outlineFirst = GLint(vertices + geometry.outlineFirst);
                drawn.outlineCount = GLsizei(geometry.outlineCount);
                draw.count = GLsizei(geometry.vertices.size());
                draw.mesh = int(cache.meshes.size());
                cache.meshes.push_back(std::move(drawn));
            } else {
                int faces = 0;
                for (int face = 0; face < BOX_FACES; ++face)
                    faces += placement.faceMask >> face & 1;
                draw.count = faces * FACE_VERTICES;
            }
            std::copy(c.rotation, c.rotation + 3, draw.rotation);
            std::copy(c.position, c.position + 3, draw.position);
            unite(group.box, placement.box);
            cache.components.push_back(draw);
            cache.placements.push_back(placement);
            vertices += size_t(draw.count);
        }
        group.end = cache.components.size();
        cache.groups.push_back(group);
    }
    if (notFinite > 0)
        std::cout << notFinite << " components are not finite numbers and are not drawn" << std::endl;
    return vertices;
}

// Fills the buffer with the faces that have area, in drawing order. False when
// it cannot hold them.
bool fillBuffer(const std::vector<Building>& buildings, size_t vertices)
{
    const size_t bytes = vertices * sizeof(BoxVertex);
    if (vertices > size_t(INT_MAX) || bytes > MAX_BUFFER_BYTES)
        return false;
    if (!cache.buffer)
        glGenBuffers(1, &cache.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, cache.buffer);
    while (glGetError() != GL_NO_ERROR) {
    }
    // Respecifying the store frees the previous buildings' vertices.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return false;
    }
    std::vector<BoxVertex> staged;
    staged.reserve(UPLOAD_CHUNK + BOX_VERTICES);
    size_t uploaded = 0;
    auto upload = [&] {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uploaded * sizeof(BoxVertex)),
                        GLsizeiptr(staged.size() * sizeof(BoxVertex)), staged.data());
        uploaded += staged.size();
        staged.clear();
    };
    BoxVertex box[BOX_VERTICES];
    MeshGeometry geometry;
    for (const Building& b : buildings)
        for (const BuildingComponent& c : b.components) {
            if (!isFinite(c))
                continue;
            if (const ComponentMesh* mesh = meshOf(c)) {
                meshGeometry(c, *mesh, geometry);
                staged.insert(staged.end(), geometry.vertices.begin(), geometry.vertices.end());
                if (staged.size() >= UPLOAD_CHUNK)
                    upload();
                continue;
            }
            boxVertices(c, b.bounds, box);
            for (int face = 0; face < BOX_FACES; ++face)
                if (boxFaceHasArea(c, face))
                    staged.insert(staged.end(), box + face * FACE_VERTICES,
                                  box + (face + 1) * FACE_VERTICES);
            if (staged.size() >= UPLOAD_CHUNK)
                upload();
        }
    if (!staged.empty())
        upload();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    cache.stats.bufferBytes = bytes;
    return true;
}

void refresh(const std::vector<Building>& buildings)
{
    const std::uint64_t fingerprint = buildingsDigest(buildings);
    if (cache.built && fingerprint == cache.fingerprint)
        return;
    cache.fingerprint = fingerprint;
    cache.built = true;
    cache.stats.bufferBytes = 0;
    cache.usable = fillBuffer(buildings, buildRecords(buildings));
    cache.stats.components = cache.components.size();
    ++cache.stats.builds;
}

// Faces without area are left out of the buffer; that is invisible only while
// GL culls back faces, which a polygon of no area counts as.
bool backFacesCulled()
{
    GLint mode = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &mode);
    return glIsEnabled(GL_CULL_FACE) && mode == GL_BACK;
}

// Whether each pixel keeps its nearest fragment, the first drawn among equally
// near ones, so that only draws that could tie must keep their order: the
// depth test GL_LESS with depth writes over the whole depth range, and no
// stencil test to make the order count otherwise.
bool nearestFragmentStays()
{
    GLint function = 0;
    GLboolean writes = GL_FALSE;
    GLdouble range[2] = {0, 0};
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    glGetDoublev(GL_DEPTH_RANGE, range);
    return glIsEnabled(GL_DEPTH_TEST) && function == GL_LESS && writes && range[0] == 0 &&
           range[1] == 1 && !glIsEnabled(GL_STENCIL_TEST);
}

// Hidden components may be left out while, besides, nothing but the depth
// test keeps a fill from its pixels.
bool fillsCoverTheirPixels(const ViewFrustum& view)
{
    return !glIsEnabled(GL_SCISSOR_TEST) && !glIsEnabled(GL_ALPHA_TEST) &&
           long(view.viewportWidth()) * view.viewportHeight() <= MAX_OCCLUSION_PIXELS;
}

// Batches draw the fills of several components one after another, each with
// the colour the frame began with; the immediate path gives every fill after
// the first an outline pass's closing white. With outlines on, batching keeps
// the picture only where the two are the same.
bool fillsMayBeGrouped(const RenderSettings& settings)
{
    if (!settings.lines)
        return true;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    return colour[0] == 1 && colour[1] == 1 && colour[2] == 1 && colour[3] == 1;
}

// The grid GL snaps window positions to. Finer than 8 bits is not counted:
// the single precision of the positions would then move them as far.
double snapStep()
{
    GLint bits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    return std::ldexp(1.0, -std::clamp(bits, 4, 8));
}

void bindTextureOf(const ComponentDraw& draw)
{
    glBindTexture(GL_TEXTURE_2D, cache.textureIds[draw.texture]);
}

// Draws since the last flush.
int unflushedDraws = 0;

void countDraw()
{
    // Sent on now, what is drawn so far is rasterised while the rest is sent:
    // a renderer on the processor does both on different cores, a graphics
    // card starts sooner.
    if (++unflushedDraws == FLUSH_DRAWS) {
        glFlush();
        unflushedDraws = 0;
    }
}

// The fill of a component: its box's faces, or its mesh's parts, each with
// its texture, ending with the component's texture bound as a box leaves it.
void drawFill(const ComponentDraw& draw)
{
    if (draw.count == 0)
        return;
    if (draw.mesh < 0) {
        glDrawArrays(GL_QUADS, draw.first, draw.count);
    } else {
        for (const MeshDraw::Part& part : cache.meshes[size_t(draw.mesh)].parts) {
            glBindTexture(GL_TEXTURE_2D, cache.textureIds[part.texture]);
            glDrawArrays(GL_TRIANGLES, part.first, part.count);
        }
        bindTextureOf(draw);
    }
    countDraw();
}

void drawOutline(const ComponentDraw& draw)
{
    if (draw.mesh < 0) {
        drawFill(draw);
        return;
    }
    const MeshDraw& mesh = cache.meshes[size_t(draw.mesh)];
    if (mesh.outlineCount > 0) {
        glDrawArrays(GL_QUADS, mesh.outlineFirst, mesh.outlineCount);
        countDraw();
    }
}

// Each batch: every fill, then every outline. Within a batch no two
// components share a pixel, so they go by texture, which spares rebinding:
// the fills one way and the outlines back, so that each pass starts with the
// texture the one before it ended with.
void drawBatches(const std::vector<std::vector<size_t>>& batches, const RenderSettings& settings)
{
    std::vector<size_t> members;
    bool ascending = true;
    for (const std::vector<size_t>& batch : batches) {
        if (batch.size() == 1) {
            const ComponentDraw& draw = cache.components[batch[0]];
            drawComponentPasses(settings, draw.rotation, draw.position, [&] { bindTextureOf(draw); },
                                [&] { drawFill(draw); }, [&] { drawOutline(draw); });
            continue;
        }
        members = batch;
        std::stable_sort(members.begin(), members.end(), [](size_t a, size_t b) {
            return cache.components[a].texture < cache.components[b].texture;
        });
        if (!ascending)
            std::reverse(members.begin(), members.end());
        beginFillPass();
        for (size_t k : members) {
            const ComponentDraw& draw = cache.components[k];
            enterComponentFrame(draw.rotation, draw.position);
            bindTextureOf(draw);
            drawFill(draw);
            glPopMatrix();
        }
        if (settings.lines) {
            beginOutlinePass();
            for (auto k = members.rbegin(); k != members.rend(); ++k) {
                const ComponentDraw& draw = cache.components[*k];
                enterComponentFrame(draw.rotation, draw.position);
                bindTextureOf(draw);
                drawOutline(draw);
                glPopMatrix();
            }
            endOutlinePass(settings);
            ascending = !ascending;
        }
    }
}

}  // namespace

bool drawBuildingsBuffered(const std::vector<Building>& buildings, const RenderSettings& settings)
{
    if (!backFacesCulled())
        return false;
    refresh(buildings);
    if (!cache.usable)
        return false;

    cache.textureIds.clear();
    for (const std::string& name : cache.textureNames)
        cache.textureIds.push_back(getTexture(name)->texture);
    const ViewFrustum view = ViewFrustum::current(CULL_MARGIN_PIXELS);
    PlanOptions options;
    options.marginPixels = CULL_MARGIN_PIXELS;
    options.depthOrders = nearestFragmentStays();
    options.cullHidden = options.depthOrders && fillsCoverTheirPixels(view);
    options.batch = fillsMayBeGrouped(settings);
    options.threads = hiddenSearchThreads > 0 ? hiddenSearchThreads : machineThreads();
    options.snapStep = snapStep();
    cache.plan.make(cache.groups, cache.placements, view, options);

    unflushedDraws = 0;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glClientActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, cache.buffer);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, nullptr);
    drawBatches(cache.plan.batches(), settings);
    glPopClientAttrib();

    // The immediate path leaves the state of the last component set; so does
    // this one, whatever it drew last.
    if (!cache.components.empty()) {
        const ComponentDraw& last = cache.components.back();
        drawComponentPasses(settings, last.rotation, last.position, [&] { bindTextureOf(last); }, [] {}, [] {});
    }
    cache.stats.drawnComponents = cache.plan.drawn();
    cache.stats.hiddenComponents = cache.plan.hidden();
    cache.stats.batches = cache.plan.batchCount();
    return true;
}

SceneBufferStats sceneBufferStats()
{
    return cache.stats;
}

std::vector<size_t> hiddenInLastFrame()
{
    return cache.plan.hiddenComponents();
}

void setHiddenSearchThreads(int threads)
{
    hiddenSearchThreads = std::max(threads, 0);
}
