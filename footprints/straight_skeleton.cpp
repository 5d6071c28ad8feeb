// The one file that includes CGAL. Its plane is (x, -z): seen from above
// with north up, CGAL's counter-clockwise is the footprint's.
#include "footprints/straight_skeleton.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_offset_builder_2.h>
#include <CGAL/Straight_skeleton_builder_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/compute_outer_frame_margin.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Contour = std::vector<Point>;
using Skeleton = CGAL::Straight_skeleton_2<Kernel>;
using SkeletonPtr = boost::shared_ptr<Skeleton>;

const char* const NO_SKELETON = "no straight skeleton could be made of its outline";

// More events than a polygon of n points can need (about 2n: each node of
// the skeleton is one, each reflex corner adds a split) by far: a run past
// it is going round.
long eventLimit(std::size_t points)
{
    return 16 * static_cast<long>(points) + 64;
}

struct TooMuchWork : std::exception {
    const char* what() const noexcept override { return "too much work"; }
};

// Counts the builder's events and stops it past the limit.
struct EventBound : CGAL::Dummy_straight_skeleton_builder_2_visitor<Skeleton> {
    using Vertex = Skeleton::Vertex_const_handle;

    explicit EventBound(long limit) : limit(limit) {}
    void count() const
    {
        if (++events > limit)
            throw TooMuchWork();
    }
    void on_edge_event_processed(const Vertex&, const Vertex&, const Vertex&) const { count(); }
    void on_split_event_processed(const Vertex&, const Vertex&, const Vertex&) const { count(); }
    void on_pseudo_split_event_processed(const Vertex&, const Vertex&, const Vertex&, const Vertex&) const
    {
        count();
    }
    void on_anihiliation_event_processed(const Vertex&, const Vertex&) const { count(); }

    long limit;
    mutable long events = 0;
};

using Builder = CGAL::Straight_skeleton_builder_2<CGAL::Straight_skeleton_builder_traits_2<Kernel>, Skeleton, EventBound>;

Point toPlane(const FootprintPoint& p)
{
    return Point(p.x, -p.z);
}

FootprintPoint fromPlane(const Point& p)
{
    return {CGAL::to_double(p.x()), -CGAL::to_double(p.y())};
}

Contour contourOf(const FootprintRing& ring, bool reversed = false)
{
    Contour contour;
    contour.reserve(ring.size());
    for (const FootprintPoint& p : ring)
        contour.push_back(toPlane(p));
    if (reversed)
        std::reverse(contour.begin(), contour.end());
    return contour;
}

std::size_t pointCount(const std::vector<Contour>& contours)
{
    std::size_t n = 0;
    for (const Contour& c : contours)
        n += c.size();
    return n;
}

// The skeleton of the contours (the first counter-clockwise, the rest
// clockwise inside it), up to maxTime when given; null when none was made.
SkeletonPtr skeletonOf(const std::vector<Contour>& contours, boost::optional<double> maxTime = boost::none)
{
    const std::size_t n = pointCount(contours);
    if (n > MAX_SKELETON_POINTS)
        return nullptr;
    EventBound bound(eventLimit(n));
    try {
        Builder builder(maxTime, Builder::Traits(), bound);
        for (const Contour& c : contours)
            builder.enter_contour(c.begin(), c.end());
        return builder.construct_skeleton();
    } catch (const std::exception&) {  // the bound, or CGAL's own checks
        return nullptr;
    }
}

// The contours of the skeleton's offset at distance.
std::vector<Contour> offsetContours(const Skeleton& skeleton, double distance)
{
    using Offset = CGAL::Polygon_2<Kernel>;
    CGAL::Polygon_offset_builder_2<Skeleton, CGAL::Polygon_offset_builder_traits_2<Kernel>, Offset> builder(skeleton);
    std::vector<boost::shared_ptr<Offset>> made;
    builder.construct_offset_contours(distance, std::back_inserter(made));
    std::vector<Contour> contours;
    for (const auto& polygon : made)
        if (polygon && polygon->size() >= 3)
            contours.emplace_back(polygon->vertices_begin(), polygon->vertices_end());
    return contours;
}

double signedArea(const Contour& c)
{
    double twice = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const Point &a = c[i], &b = c[(i + 1) % c.size()];
        twice += a.x() * b.y() - a.y() * b.x();
    }
    return twice / 2;
}

FootprintRing ringOf(const Contour& contour)
{
    FootprintRing ring;
    ring.reserve(contour.size());
    for (const Point& p : contour)
        ring.push_back(fromPlane(p));
    return ring;
}

}  // namespace

std::string straightSkeleton(const FootprintPolygon& polygon, StraightSkeleton& out)
{
    out = StraightSkeleton();
    std::vector<Contour> contours{contourOf(polygon.outer)};
    for (const FootprintRing& hole : polygon.holes)
        contours.push_back(contourOf(hole));
    if (pointCount(contours) > MAX_SKELETON_POINTS)
        return "its outline has more than " + std::to_string(MAX_SKELETON_POINTS) + " points";
    const SkeletonPtr skeleton = skeletonOf(contours);
    if (!skeleton)
        return NO_SKELETON;

    std::unordered_map<int, int> index;  // the skeleton's vertex ids to points
    auto pointOf = [&](const Skeleton::Vertex_const_handle& v) {
        const auto [at, added] = index.emplace(v->id(), static_cast<int>(out.points.size()));
        if (added) {
            const FootprintPoint p = fromPlane(v->point());
            out.points.push_back({p.x, p.z, v->is_contour() ? 0.0 : CGAL::to_double(v->time())});
        }
        return at->second;
    };
    for (auto face = skeleton->faces_begin(); face != skeleton->faces_end(); ++face) {
        // A face's halfedge is its edge of the outline; the walk round it
        // from there is counter-clockwise.
        const Skeleton::Halfedge_const_handle first = face->halfedge();
        SkeletonFace f;
        f.corners.push_back(pointOf(first->opposite()->vertex()));
        Skeleton::Halfedge_const_handle h = first;
        std::size_t steps = 0;
        do {
            if (++steps > skeleton->size_of_halfedges())
                return NO_SKELETON;
            f.corners.push_back(pointOf(h->vertex()));
            h = h->next();
        } while (h != first);
        f.corners.pop_back();  // the walk ends where it began
        if (f.corners.size() < 3)
            return NO_SKELETON;
        out.faces.push_back(std::move(f));
    }
    return "";
}

std::string offsetPolygon(const FootprintPolygon& polygon, double distance, FootprintPolygon& out)
{
    out = FootprintPolygon();
    const char* const NO_OFFSET = "its outline could not be moved out by the overhang";
    try {
        // The outer ring: a hole in a frame far enough around it that the
        // frame's own skeleton stays clear up to distance.
        const Contour outer = contourOf(polygon.outer);
        const boost::optional<double> margin = CGAL::compute_outer_frame_margin(outer.begin(), outer.end(), distance);
        if (!margin)
            return NO_OFFSET;
        const CGAL::Bbox_2 box = CGAL::bbox_2(outer.begin(), outer.end());
        const double m = *margin;
        const Contour frame{Point(box.xmin() - m, box.ymin() - m), Point(box.xmax() + m, box.ymin() - m),
                            Point(box.xmax() + m, box.ymax() + m), Point(box.xmin() - m, box.ymax() + m)};
        const SkeletonPtr outside = skeletonOf({frame, contourOf(polygon.outer, true)}, distance);
        if (!outside)
            return NO_OFFSET;
        // Clockwise: the grown outer ring; counter-clockwise: the frame's
        // offset (the largest) and any pocket the ring closed round.
        std::vector<Contour> pockets;
        double frameArea = 0;
        for (Contour& c : offsetContours(*outside, distance)) {
            const double area = signedArea(c);
            if (area < 0) {
                if (!out.outer.empty())
                    return NO_OFFSET;
                std::reverse(c.begin(), c.end());
                out.outer = ringOf(c);
            } else {
                frameArea = std::max(frameArea, area);
                pockets.push_back(std::move(c));
            }
        }
        if (out.outer.empty())
            return NO_OFFSET;
        for (const Contour& c : pockets)
            if (signedArea(c) < frameArea)
                out.holes.push_back(ringOf(Contour(c.rbegin(), c.rend())));
        // Each hole shrinks as the inside of a polygon of its own.
        for (const FootprintRing& hole : polygon.holes) {
            const SkeletonPtr inside = skeletonOf({contourOf(hole, true)}, distance);
            if (!inside)
                return NO_OFFSET;
            for (const Contour& c : offsetContours(*inside, distance))
                if (signedArea(c) > 0)
                    out.holes.push_back(ringOf(Contour(c.rbegin(), c.rend())));
        }
    } catch (const std::exception&) {
        return NO_OFFSET;
    }
    return "";
}

int turnSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    return static_cast<int>(CGAL::orientation(Point(ax, ay), Point(bx, by), Point(cx, cy)));
}

std::string triangulatePolygon(const FootprintPolygon& polygon, std::vector<FootprintPoint>& points,
                               std::vector<int>& triangles)
{
    points.clear();
    triangles.clear();
    // Each face knows how many rings lie round it (odd: inside), each
    // vertex its place in points.
    struct FaceInfo {
        int nesting = -1;
    };
    struct VertexInfo {
        int index = -1;
    };
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel>;
    using Fb = CGAL::Constrained_triangulation_face_base_2<
        Kernel, CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
    using Triangulation = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;
    using Face = Triangulation::Face_handle;
    const char* const NO_TRIANGLES = "its outline could not be cut into triangles";
    try {
        Triangulation t;
        auto insertRing = [&](const FootprintRing& ring) {
            std::vector<Triangulation::Vertex_handle> corners;
            for (const FootprintPoint& p : ring) {
                Triangulation::Vertex_handle v = t.insert(toPlane(p));
                if (v->info().index < 0) {
                    v->info().index = static_cast<int>(points.size());
                    points.push_back(p);
                }
                corners.push_back(v);
            }
            for (std::size_t i = 0; i < corners.size(); ++i)
                if (corners[i] != corners[(i + 1) % corners.size()])
                    t.insert_constraint(corners[i], corners[(i + 1) % corners.size()]);
        };
        insertRing(polygon.outer);
        for (const FootprintRing& hole : polygon.holes)
            insertRing(hole);
        if (t.dimension() < 2)
            return NO_TRIANGLES;  // no point, or all on one line
        // Rings that crossed made points of their own.
        for (auto v = t.finite_vertices_begin(); v != t.finite_vertices_end(); ++v)
            if (v->info().index < 0)
                return NO_TRIANGLES;

        // Nesting: faces reached from a face without crossing a ring share
        // its nesting; across a ring it is one more.
        std::vector<std::pair<Face, int>> borders;  // a face beyond a ring, and its nesting
        std::vector<Face> reached;
        auto spread = [&](Face start, int nesting) {
            if (start->info().nesting >= 0)
                return;
            start->info().nesting = nesting;
            reached.assign(1, start);
            while (!reached.empty()) {
                const Face f = reached.back();
                reached.pop_back();
                for (int e = 0; e < 3; ++e) {
                    const Face g = f->neighbor(e);
                    if (g->info().nesting >= 0)
                        continue;
                    if (t.is_constrained({f, e})) {
                        borders.push_back({g, nesting + 1});
                    } else {
                        g->info().nesting = nesting;
                        reached.push_back(g);
                    }
                }
            }
        };
        spread(t.infinite_face(), 0);
        for (std::size_t k = 0; k < borders.size(); ++k)
            spread(borders[k].first, borders[k].second);
        for (auto f = t.finite_faces_begin(); f != t.finite_faces_end(); ++f)
            if (f->info().nesting % 2 == 1)
                for (int k = 0; k < 3; ++k)
                    triangles.push_back(f->vertex(k)->info().index);
    } catch (const std::exception&) {
        return NO_TRIANGLES;
    }
    return triangles.empty() ? NO_TRIANGLES : "";
}
