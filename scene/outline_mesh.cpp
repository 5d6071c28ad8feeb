/*
 * Turns a footprint outline, made of polygons of (x, z) rings with holes, into meshes and walls.
 * Ear clipping triangulates each polygon into indices over the rings' points, numbered in the
 * order pointsOf lists them. extrudedMesh uses those triangles as the top and bottom of a
 * unit-high prism with one quad for each edge, and capMesh lays them upright in the x-y plane. The
 * ...Id functions build each mesh once for an outline and keep its id in the outline's atomic
 * slots. outlineWalls splits the rings into straight runs and names the face each one looks to,
 * with the longest run as the front.
 */
#include "scene/outline_mesh.h"

#include "grammar/model.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Ear clipping over a ring held as a doubly linked list, in (u, v) = (x, -z),
// where an outer ring runs counter-clockwise (north is up). Holes are joined
// to the outer ring by a bridge (two new nodes at its ends); when no ear is
// left, points that add nothing are dropped, then local crossings cured,
// then the ring split along a diagonal, so that the clipping always ends.
struct Node {
    // The point's index in the numbering of all rings of all polygons; the copies that split makes
    // share it with their original.
    uint32_t i;  // index of the point
    // x is the outline's x, and y is its -z.
    double x, y;
    Node* prev = nullptr;
    Node* next = nullptr;
};

// One clipper serves each polygon: its nodes live as long as it does, and every triangle it finds
// goes as three point indices onto the vector it was given.
class EarClipper {
public:
    explicit EarClipper(std::vector<uint32_t>& triangles) : triangles(triangles) {}

    // The ring's points from index `first`; reversed when its turn is not the
    // one asked for. Null for a ring of no points.
    Node* ring(const OutlineRing& points, uint32_t first, bool counterClockwise)
    {
        // A shoelace sum over the edges from j to i of (u_i - u_j)(v_i + v_j). For the square
        // (0,0), (1,0), (1,1), (0,1) in (u, v), only the edge from (1,1) to (0,1) adds: -1 * 2 =
        // -2.
        double twice = 0;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            twice += (points[i].x - points[j].x) * (-points[i].z - points[j].z);
        // twice < 0: counter-clockwise in (u, v).
        Node* last = nullptr;
        const std::size_t n = points.size();
        for (std::size_t k = 0; k < n; ++k) {
            // Points go in order when the ring already turns the way asked for, and backwards
            // otherwise; each node is linked after the previous one.
            const std::size_t i = counterClockwise == (twice < 0) ? k : n - 1 - k;
            last = insert(first + static_cast<uint32_t>(i), points[i].x, -points[i].z, last);
        }
        // A ring closed by repeating its first point ends on a copy of it; the copy is unlinked,
        // and the first node is returned instead.
        if (last && equals(last, last->next)) {
            remove(last);
            last = last->next;
        }
        return last;
    }

    // Holes are taken left to right by their leftmost points, with ties going to the lower v, and
    // stable_sort keeps the given order for equal points. Each bridge is sought along the grown
    // outer ring, so a later hole can bridge to a hole already joined. Null holes, from empty
    // rings, are skipped.
    Node* joinHoles(Node* outer, std::vector<Node*> holes)
    {
        std::vector<Node*> leftmost;
        for (Node* hole : holes)
            if (hole)
                leftmost.push_back(leftmostOf(hole));
        std::stable_sort(leftmost.begin(), leftmost.end(), [](const Node* a, const Node* b) {
            return a->x < b->x || (a->x == b->x && a->y < b->y);
        });
        for (Node* hole : leftmost)
            outer = joinHole(hole, outer);
        return outer;
    }

    // pass counts the fallbacks already tried: 0 is plain clipping, 1 comes after filtering, and 2
    // after curing local crossings. After that the ring is split in two, and each half starts
    // again at pass 0.
    void clip(Node* ear, int pass)
    {
        if (!ear)
            return;
        Node* stop = ear;
        // Clipping stops once two nodes remain, because prev and next are then the same node.
        while (ear->prev != ear->next) {
            Node* prev = ear->prev;
            Node* next = ear->next;
            if (isEar(ear)) {
                // The triangle keeps the ring's turn, which is counter-clockwise in (u, v) for an
                // outer ring.
                triangles.insert(triangles.end(), {prev->i, ear->i, next->i});
                remove(ear);
                // Both the walk and stop move two nodes on, so a lap with no ear is counted from
                // the last ear clipped.
                ear = next->next;
                stop = next->next;
                continue;
            }
            ear = next;
            // A whole lap found no ear. The next fallback clips what is left itself, so this loop
            // ends here.
            if (ear == stop) {
                if (pass == 0) {
                    clip(filter(ear, nullptr), 1);
                } else if (pass == 1) {
                    ear = cureLocalCrossings(filter(ear, nullptr));
                    clip(ear, 2);
                } else {
                    splitAndClip(ear);
                }
                break;
            }
        }
    }

private:
    std::vector<uint32_t>& triangles;
    std::deque<Node> nodes;  // never move once made

    // Links a new node after last and returns it; with no last, the node becomes a ring of one
    // that points at itself.
    Node* insert(uint32_t i, double x, double y, Node* last)
    {
        Node* p = &nodes.emplace_back(Node{i, x, y});
        if (!last) {
            p->prev = p->next = p;
        } else {
            p->next = last->next;
            p->prev = last;
            last->next->prev = p;
            last->next = p;
        }
        return p;
    }

    // Unlinks p but leaves p's own prev and next as they were; filter and cureLocalCrossings read
    // them after the removal.
    static void remove(Node* p)
    {
        p->next->prev = p->prev;
        p->prev->next = p->next;
    }

    // Twice the signed area of p, q, r, negative for a left turn.
    static double area(const Node* p, const Node* q, const Node* r)
    {
        // For p = (0,0), q = (1,0), r = (1,1), which is a left turn, this gives 0 * 0 - 1 * 1 =
        // -1.
        return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
    }

    static bool equals(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

    // True when p lies inside, or on an edge of, the triangle a, b, c taken counter-clockwise, as
    // an ear's corners are.
    static bool inTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
    {
        return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
               (bx - px) * (cy - py) >= (cx - px) * (by - py);
    }

    // Drops points equal to their next or on the line through their
    // neighbours, from start to end; returns where it ended.
    static Node* filter(Node* start, Node* end)
    {
        if (!start)
            return start;
        if (!end)
            end = start;
        Node* p = start;
        bool again;
        do {
            again = false;
            // Equal neighbours, straight runs and spikes that double back all have zero area.
            // After a removal, the walk steps back to the previous point, which now has a new
            // neighbour, and makes it the end. A full lap with no removal is then needed to stop.
            if (equals(p, p->next) || area(p->prev, p, p->next) == 0) {
                remove(p);
                p = end = p->prev;
                if (p == p->next)
                    break;
                again = true;
            } else {
                p = p->next;
            }
        } while (again || p != end);
        return end;
    }

    static bool isEar(const Node* ear)
    {
        const Node *a = ear->prev, *b = ear, *c = ear->next;
        if (area(a, b, c) >= 0)
            return false;  // reflex
        // The triangle's bounding box rules out most points cheaply, before the exact test.
        const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
        const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
        // Only a point inside the triangle that is itself reflex or straight blocks the ear;
        // points equal to a or c, such as a bridge's copies, are passed over.
        for (const Node* p = c->next; p != a; p = p->next)
            if (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 && !equals(p, a) && !equals(p, c) &&
                inTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && area(p->prev, p, p->next) >= 0)
                return false;
        return true;
    }

    static int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

    static bool onSegment(const Node* p, const Node* q, const Node* r)
    {
        return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
               q->y >= std::min(p->y, r->y);
    }

    static bool crosses(const Node* p1, const Node* q1, const Node* p2, const Node* q2)
    {
        // Points with nonzero orientations on opposite sides of each segment mark a proper
        // crossing. A zero orientation with the point on the other segment counts as touching, so
        // shared endpoints and overlaps also cross.
        const int o1 = sign(area(p1, q1, p2)), o2 = sign(area(p1, q1, q2));
        const int o3 = sign(area(p2, q2, p1)), o4 = sign(area(p2, q2, q1));
        return (o1 != o2 && o3 != o4) || (o1 == 0 && onSegment(p1, p2, q1)) || (o2 == 0 && onSegment(p1, q2, q1)) ||
               (o3 == 0 && onSegment(p2, p1, q2)) || (o4 == 0 && onSegment(p2, q1, q2));
    }

    static bool locallyInside(const Node* a, const Node* b)
    {
        // At a convex a, the diagonal must leave between a's two edges; at a reflex a, it only has
        // to avoid the outside wedge between them.
        return area(a->prev, a, a->next) < 0 ? area(a, b, a->next) >= 0 && area(a, a->prev, b) >= 0
                                             : area(a, b, a->prev) < 0 || area(a, a->next, b) < 0;
    }

    static bool middleInside(const Node* a, const Node* b)
    {
        const Node* p = a;
        bool inside = false;
        // Casts a ray towards +x from the diagonal's midpoint and flips at each edge it crosses
        // (even-odd). Horizontal edges are skipped, and each edge counts half-open in y, so a
        // vertex on the ray is crossed once.
        const double px = (a->x + b->x) / 2, py = (a->y + b->y) / 2;
        do {
            if ((p->y > py) != (p->next->y > py) && p->next->y != p->y &&
                px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)
                inside = !inside;
            p = p->next;
        } while (p != a);
        return inside;
    }

    static bool crossesRing(const Node* a, const Node* b)
    {
        const Node* p = a;
        do {
            // Edges that meet a or b by index, copies included, share an end with the diagonal and
            // are not counted.
            if (p->i != a->i && p->next->i != a->i && p->i != b->i && p->next->i != b->i &&
                crosses(p, p->next, a, b))
                return true;
            p = p->next;
        } while (p != a);
        return false;
    }

    static bool validDiagonal(const Node* a, const Node* b)
    {
        // A valid diagonal is not a neighbour by index, crosses no edge, lies inside at both ends
        // and at its middle, and does not have both areas zero. Otherwise, a and b must sit at the
        // same place with both corners reflex, as a bridge's two ends can.
        return a->next->i != b->i && a->prev->i != b->i && !crossesRing(a, b) &&
               ((locallyInside(a, b) && locallyInside(b, a) && middleInside(a, b) &&
                 (area(a->prev, a, b->prev) != 0 || area(a, b->prev, b) != 0)) ||
                (equals(a, b) && area(a->prev, a, a->next) > 0 && area(b->prev, b, b->next) > 0));
    }

    // Joins a and b by two edges: a to b in a's ring, and copies of both
    // closing the other part; returns b's copy.
    Node* split(Node* a, Node* b)
    {
        // With a and b on one ring, this cuts it in two: a, b and b's old successors back round to
        // a; then a's copy, a's old successors up to b's old predecessor, and b's copy. With a and
        // b on two rings, as joinHole calls it, the same links splice them into one ring that runs
        // over the bridge and back.
        Node* a2 = &nodes.emplace_back(Node{a->i, a->x, a->y});
        Node* b2 = &nodes.emplace_back(Node{b->i, b->x, b->y});
        Node* an = a->next;
        Node* bp = b->prev;
        a->next = b;
        b->prev = a;
        a2->next = an;
        an->prev = a2;
        b2->next = a2;
        a2->prev = b2;
        bp->next = b2;
        b2->prev = bp;
        return b2;
    }

    Node* cureLocalCrossings(Node* start)
    {
        Node* p = start;
        do {
            Node* a = p->prev;
            Node* b = p->next->next;
            // The edge into p and the edge out of p->next cross, which is a twist of two edges.
            // The triangle a, p, b takes the twist out, and both middle points go.
            if (!equals(a, b) && crosses(a, p, p->next, b) && locallyInside(a, b) && locallyInside(b, a)) {
                triangles.insert(triangles.end(), {a->i, p->i, b->i});
                remove(p);
                remove(p->next);
                // The lap restarts at b, because the ring around it has changed.
                p = start = b;
            }
            p = p->next;
        } while (p != start);
        return filter(p, nullptr);
    }

    void splitAndClip(Node* start)
    {
        Node* a = start;
        do {
            // b runs over every point that is not a or a neighbour of a; equal indices, as with a
            // bridge's copies, are skipped.
            for (Node* b = a->next->next; b != a->prev; b = b->next)
                if (a->i != b->i && validDiagonal(a, b)) {
                    Node* c = split(a, b);
                    // Both halves are filtered at the cut, where straight or repeated points can
                    // appear, and each half is clipped afresh from pass 0.
                    a = filter(a, a->next);
                    c = filter(c, c->next);
                    clip(a, 0);
                    clip(c, 0);
                    return;
                }
            // When no point has a valid diagonal, the remaining ring gives no triangles.
            a = a->next;
        } while (a != start);
    }

    static Node* leftmostOf(Node* start)
    {
        Node* p = start;
        Node* leftmost = start;
        do {
            if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y))
                leftmost = p;
            p = p->next;
        } while (p != start);
        return leftmost;
    }

    static bool sectorContainsSector(const Node* m, const Node* p)
    {
        // Whether p's wedge lies within m's; this settles the choice between two candidates at the
        // same place.
        return area(m->prev, m, p->prev) < 0 && area(p->next, m, m->next) < 0;
    }

    // The point of the outer ring that the hole's leftmost point sees first
    // along a ray to the left, or a nearer one inside the triangle that ray
    // leaves open.
    static Node* bridgeTo(const Node* hole, Node* outer)
    {
        Node* p = outer;
        const double hx = hole->x, hy = hole->y;
        double qx = -INFINITY;
        Node* m = nullptr;
        do {
            // Only non-horizontal edges whose v runs from at or above hy to at or below it can
            // meet the leftward ray from the hole point.
            if (hy <= p->y && hy >= p->next->y && p->next->y != p->y) {
                const double x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
                // This is the nearest hit so far to the left, and the left end of its edge becomes
                // the candidate.
                if (x <= hx && x > qx) {
                    qx = x;
                    m = p->x < p->next->x ? p : p->next;
                    // The hole point lies on this edge, so that end is joined directly.
                    if (x == hx)
                        return m;
                }
            }
            p = p->next;
        } while (p != outer);
        if (!m)
            return nullptr;
        // Ring points inside the triangle formed by the hole point, the hit and m can hide m from
        // the hole. Among those that are locally inside towards the hole, the one at the smallest
        // angle from the ray replaces m. Ties go to the point further right, then to the one whose
        // wedge lies inside m's.
        const Node* stop = m;
        const double mx = m->x, my = m->y;
        double tanMin = INFINITY;
        p = m;
        do {
            if (hx >= p->x && p->x >= mx && hx != p->x &&
                inTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p->x, p->y)) {
                const double tan = std::fabs(hy - p->y) / (hx - p->x);
                if (locallyInside(p, hole) &&
                    (tan < tanMin ||
                     (tan == tanMin && (p->x > m->x || (p->x == m->x && sectorContainsSector(m, p)))))) {
                    m = p;
                    tanMin = tan;
                }
            }
            p = p->next;
        } while (p != stop);
        return m;
    }

    Node* joinHole(Node* hole, Node* outer)
    {
        // With no edge to the hole's left, the outer ring goes on unchanged, and the hole's ring
        // is never clipped.
        Node* bridge = bridgeTo(hole, outer);
        if (!bridge)
            return outer;
        Node* back = split(bridge, hole);
        // Both ends of the bridge are filtered, since the bridge can line up with their
        // neighbours; the filtered bridge end becomes the ring's start.
        filter(back, back->next);
        return filter(bridge, bridge->next);
    }
};

void addVertex(MeshPart& part, double x, double y, double z, const float normal[3], double s, double t)
{
    MeshVertex v;
    v.position[0] = static_cast<float>(x);
    v.position[1] = static_cast<float>(y);
    v.position[2] = static_cast<float>(z);
    for (int k = 0; k < 3; ++k)
        v.normal[k] = normal[k];
    v.texCoord[0] = static_cast<float>(s);
    v.texCoord[1] = static_cast<float>(t);
    part.vertices.push_back(v);
}

// The rings' points in the order triangulateOutline numbers them.
std::vector<OutlinePoint> pointsOf(const ShapeOutline& outline)
{
    // Each polygon's outer ring comes first, then its holes. triangulateOutline advances its first
    // index in the same order, so triangle indices point into this vector.
    std::vector<OutlinePoint> points;
    for (const OutlinePolygon& polygon : outline.polygons) {
        points.insert(points.end(), polygon.outer.begin(), polygon.outer.end());
        for (const OutlineRing& hole : polygon.holes)
            points.insert(points.end(), hole.begin(), hole.end());
    }
    return points;
}

// An image covers this many metres of a top or bottom, whatever the size
// of the footprint, as tiles on a roof keep their size.
constexpr double CAP_TEXTURE_METRES = 4.0;

// The triangles seen from above as a face at height y: normal up or down,
// each triangle turned to be counter-clockwise seen from its side.
void addCap(MeshPart& part, const std::vector<OutlinePoint>& points, const std::vector<uint32_t>& triangles,
            bool up, double y)
{
    const float normal[3] = {0, up ? 1.0f : -1.0f, 0};
    // Triangle indices count from 0 over points, so each is offset by the vertices already in the
    // part. A ring's closing repeat gets a vertex that no triangle uses.
    const uint32_t first = static_cast<uint32_t>(part.vertices.size());
    for (const OutlinePoint& p : points)
        addVertex(part, p.x, y, p.z, normal, p.x / CAP_TEXTURE_METRES, -p.z / CAP_TEXTURE_METRES);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // Counter-clockwise seen from above is the outside of a top face.
        if (up)
            part.indices.insert(part.indices.end(), {first + triangles[t], first + triangles[t + 1], first + triangles[t + 2]});
        else
            part.indices.insert(part.indices.end(), {first + triangles[t], first + triangles[t + 2], first + triangles[t + 1]});
    }
}

template <typename Visit>
void forEachRing(const ShapeOutline& outline, Visit visit)
{
    for (const OutlinePolygon& polygon : outline.polygons) {
        visit(polygon.outer);
        for (const OutlineRing& hole : polygon.holes)
            visit(hole);
    }
}

double turnBetween(double ax, double az, double bx, double bz)
{
    // The unsigned angle between two directions in the (x, z) plane, from 0 to 180 degrees; (1, 0)
    // and (0, 1) give atan2(1, 0) = 90.
    return std::fabs(std::atan2(ax * bz - az * bx, ax * bx + az * bz)) * (180 / M_PI);
}

// The walls of one ring, from the run after its sharpest corner on.
std::vector<OutlineWall> ringWalls(const OutlineRing& ring)
{
    const std::size_t n = ring.size();
    std::vector<OutlineWall> walls;
    if (n < 2)
        return walls;
    auto edge = [&](std::size_t i, double& dx, double& dz) {
        const OutlinePoint &a = ring[i % n], &b = ring[(i + 1) % n];
        dx = b.x - a.x;
        dz = b.z - a.z;
    };
    auto turnAt = [&](std::size_t i) {  // between the edges into and out of point i
        double ax, az, bx, bz;
        // Edge i + n - 1 is the edge into point i, wrapped by the modulo in edge.
        edge(i + n - 1, ax, az);
        edge(i, bx, bz);
        return turnBetween(ax, az, bx, bz);
    };
    std::size_t start = 0;
    double sharpest = -1;
    // The walk starts at the first corner with the greatest turn, so that a run is not begun
    // partway along a straight stretch.
    for (std::size_t i = 0; i < n; ++i) {
        const double turn = turnAt(i);
        if (turn > sharpest) {
            sharpest = turn;
            start = i;
        }
    }
    std::size_t k = 0;
    while (k < n) {
        const std::size_t first = start + k;
        double fx, fz;
        edge(first, fx, fz);
        std::size_t end = k + 1;
        while (end < n) {
            double ex, ez;
            edge(start + end, ex, ez);
            // An edge joins the run only while both the bend at its start and its drift from the
            // run's first edge stay under WALL_BEND_DEGREES. A gentle curve therefore still breaks
            // once its turns add up.
            if (turnAt((start + end) % n) >= WALL_BEND_DEGREES || turnBetween(fx, fz, ex, ez) >= WALL_BEND_DEGREES)
                break;
            ++end;
        }
        // A wall spans from the run's first point to the point after its last edge; the last run
        // wraps to the start point, which closes the ring. outlineWalls sets the face later.
        walls.push_back({ring[first % n], ring[(start + end) % n], FACE_FRONT});
        k = end;
    }
    return walls;
}

double wallLength(const OutlineWall& w)
{
    return std::hypot(w.to.x - w.from.x, w.to.z - w.from.z);
}

// Where a wall other than the front faces: its outward normal (-dz, dx)
// in the box's (x, z), nearest of back (-z), right (+x) and left (-x); facing +z
// it goes by the sign of its x.
int faceOfWall(const OutlineWall& w)
{
    const double nx = -(w.to.z - w.from.z), nz = w.to.x - w.from.x;
    // The wall faces back when its normal leans towards -z at least as much as sideways. For a
    // wall from (0,0) to (1,0), nx = 0 and nz = 1, so it faces right.
    if (-nz >= std::fabs(nx))
        return FACE_BACK;
    return nx >= 0 ? FACE_RIGHT : FACE_LEFT;
}

}  // namespace

std::vector<uint32_t> triangulateOutline(const std::vector<OutlinePolygon>& polygons)
{
    std::vector<uint32_t> triangles;
    // A running count of the points in all rings so far, so that every polygon's indices land in
    // pointsOf's numbering.
    uint32_t first = 0;
    for (const OutlinePolygon& polygon : polygons) {
        // One clipper for each polygon frees its nodes when that polygon is done; every clipper
        // appends to the same triangles vector.
        EarClipper clipper(triangles);
        Node* outer = clipper.ring(polygon.outer, first, true);
        first += static_cast<uint32_t>(polygon.outer.size());
        std::vector<Node*> holes;
        for (const OutlineRing& hole : polygon.holes) {
            // Holes are asked for clockwise, against the outer ring.
            holes.push_back(clipper.ring(hole, first, false));
            first += static_cast<uint32_t>(hole.size());
        }
        // An outer ring of fewer than three nodes is skipped only after its points and its holes'
        // points have been counted, so later polygons keep their numbers.
        if (!outer || outer->next == outer->prev)
            continue;
        clipper.clip(clipper.joinHoles(outer, holes), 0);
    }
    return triangles;
}

ComponentMesh extrudedMesh(const ShapeOutline& outline)
{
    ComponentMesh mesh;
    // addMesh matches meshes by this name together with the digest.
    mesh.name = "extruded footprint";
    // The part has an empty texture, so the component's own texture draws it.
    MeshPart& part = mesh.parts.emplace_back();
    forEachRing(outline, [&](const OutlineRing& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const OutlinePoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            const double length = std::hypot(b.x - a.x, b.z - a.z);
            // Zero-length edges, such as a closing repeat, and NaN lengths add no wall.
            if (!(length > 0))
                continue;
            // Outward: to the right of the ring's direction seen from above.
            const float normal[3] = {static_cast<float>(-(b.z - a.z) / length), 0,
                                     static_cast<float>((b.x - a.x) / length)};
            const uint32_t v = static_cast<uint32_t>(part.vertices.size());
            // Each quad runs from y 0 to 1 with the texture once across it: a to b along the
            // bottom, then back along the top.
            addVertex(part, a.x, 0, a.z, normal, 0, 0);
            addVertex(part, b.x, 0, b.z, normal, 1, 0);
            addVertex(part, b.x, 1, b.z, normal, 1, 1);
            addVertex(part, a.x, 1, a.z, normal, 0, 1);
            // The two triangles are bottom a, bottom b, top b and bottom a, top b, top a, in the
            // order the vertices were added.
            part.indices.insert(part.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
        }
    });
    const std::vector<OutlinePoint> points = pointsOf(outline);
    const std::vector<uint32_t> triangles = triangulateOutline(outline.polygons);
    // The prism is one unit high, so meshFit stretches it to the component's height. The top faces
    // up at y = 1, and the bottom faces down at y = 0.
    addCap(part, points, triangles, true, 1);
    addCap(part, points, triangles, false, 0);
    mesh.finish();
    return mesh;
}

ComponentMesh capMesh(const ShapeOutline& outline, float depth, bool top)
{
    ComponentMesh mesh;
    mesh.name = top ? "footprint top" : "footprint bottom";
    MeshPart& part = mesh.parts.emplace_back();
    const std::vector<OutlinePoint> points = pointsOf(outline);
    const std::vector<uint32_t> triangles = triangulateOutline(outline.polygons);
    // The footprint stands upright in the x-y plane, facing +z, with its z turned into y.
    const float normal[3] = {0, 0, 1};
    for (const OutlinePoint& p : points) {
        // For the top, y = depth - z, so with depth 10 a point at z = 3 lands at y = 7; the bottom
        // keeps y = z.
        const double y = top ? depth - p.z : p.z;
        addVertex(part, p.x, y, 0, normal, p.x / CAP_TEXTURE_METRES, y / CAP_TEXTURE_METRES);
    }
    // Counter-clockwise seen from above is counter-clockwise seen from +z on
    // the top face, whose y runs against z; the bottom face's y runs with z,
    // which mirrors it.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // No offset is needed, because the part's vertices start at 0, as the points do.
        if (top)
            part.indices.insert(part.indices.end(), {triangles[t], triangles[t + 1], triangles[t + 2]});
        else
            part.indices.insert(part.indices.end(), {triangles[t], triangles[t + 2], triangles[t + 1]});
    }
    mesh.finish();
    return mesh;
}

uint32_t extrudedMeshId(const ShapeOutline& outline)
{
    // Two threads may both find NO_MESH and both build the mesh; addMesh matches the second to the
    // first by name and digest, so both store the same id.
    uint32_t id = outline.meshes[0].load(std::memory_order_acquire);
    if (id == NO_MESH) {
        id = addMesh(extrudedMesh(outline));
        outline.meshes[0].store(id, std::memory_order_release);
    }
    return id;
}

uint32_t capMeshId(const ShapeOutline& outline, float depth, bool top)
{
    // Slot 1 keeps the top and slot 2 the bottom. The slot depends on top alone, so once it is
    // filled, later calls return that mesh whatever depth they pass.
    std::atomic<uint32_t>& kept = outline.meshes[top ? 1 : 2];
    uint32_t id = kept.load(std::memory_order_acquire);
    if (id == NO_MESH) {
        id = addMesh(capMesh(outline, depth, top));
        kept.store(id, std::memory_order_release);
    }
    return id;
}

std::vector<OutlineWall> outlineWalls(const ShapeOutline& outline)
{
    std::vector<std::vector<OutlineWall>> rings;
    forEachRing(outline, [&](const OutlineRing& ring) { rings.push_back(ringWalls(ring)); });
    // Each ring from its longest wall; the ring of the longest of all first.
    std::size_t frontRing = 0;
    double longest = -1;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<OutlineWall>& walls = rings[r];
        // A ring of fewer than two points gives no walls and takes no part in choosing the front.
        if (walls.empty())
            continue;
        std::size_t at = 0;
        for (std::size_t w = 1; w < walls.size(); ++w)
            if (wallLength(walls[w]) > wallLength(walls[at]))
                at = w;
        // Each ring starts from its longest wall, the first of any equals, and keeps its order
        // round the ring.
        std::rotate(walls.begin(), walls.begin() + static_cast<std::ptrdiff_t>(at), walls.end());
        // Only a strictly longer wall replaces the front ring, so the earliest ring wins a tie.
        if (wallLength(walls[0]) > longest) {
            longest = wallLength(walls[0]);
            frontRing = r;
        }
    }
    std::vector<OutlineWall> all;
    if (rings.empty())
        return all;
    // Moves the front ring to the start and shifts the rings before it back by one: rings A, B, C
    // with frontRing 2 become C, A, B.
    std::rotate(rings.begin(), rings.begin() + static_cast<std::ptrdiff_t>(frontRing),
                rings.begin() + static_cast<std::ptrdiff_t>(frontRing) + 1);
    for (const std::vector<OutlineWall>& walls : rings)
        all.insert(all.end(), walls.begin(), walls.end());
    for (std::size_t w = 0; w < all.size(); ++w)
        all[w].face = w == 0 ? FACE_FRONT : faceOfWall(all[w]);
    return all;
}
