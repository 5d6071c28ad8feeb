// Roofs on random outlines: byte 0 picks the kind, byte 1 the angle (0 to
// 90 degrees), byte 2 the overhang (0 to 4 m), byte 3 how many rings (one to
// three, the first the outer one); then each ring is a byte of its point
// count (3 to 34) and its points as two signed 16-bit numbers each, in
// sixteenths of a metre. Whatever they are, the roof is made without a
// crash or a hang, its corners are finite, and a roof made as asked (without
// an overhang) covers its cleaned outline once seen from above.
#include "footprints/roof.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Bytes {
    const std::uint8_t* data;
    std::size_t size, at = 0;

    bool more() const { return at < size; }
    int byte() { return at < size ? data[at++] : 0; }
    double coordinate()
    {
        const int low = byte(), high = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8)) / 16.0;
    }
};

double twiceArea(const FootprintRing& ring)
{
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const FootprintPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        sum += a.x * -b.z + a.z * b.x;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    const RoofKind kind = static_cast<RoofKind>(in.byte() % 5);
    const double angle = in.byte() * 90.0 / 255, overhang = in.byte() / 64.0;
    const int rings = 1 + in.byte() % 3;
    FootprintPolygon polygon;
    for (int r = 0; r < rings && in.more(); ++r) {
        FootprintRing ring;
        const int points = 3 + in.byte() % 32;
        for (int p = 0; p < points && in.more(); ++p) {
            const double x = in.coordinate(), z = in.coordinate();
            ring.push_back({x, z});
        }
        (r == 0 ? polygon.outer : polygon.holes.emplace_back()) = ring;
    }

    const Roof roof = makeRoof(polygon, kind, angle, overhang);
    double slopes = 0;
    for (const RoofTriangle& t : roof.triangles) {
        for (const RoofPoint& p : t.corner)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
        if (t.kind == ROOF_FACE_SLOPE || t.kind == ROOF_FACE_FLAT) {
            const RoofPoint &a = t.corner[0], &b = t.corner[1], &c = t.corner[2];
            slopes += (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
        }
    }
    if (!roof.failure.empty() || overhang > 0)
        return 0;  // an overhang's outline is the offset's, which the tests check
    FootprintPolygon outline;
    if (!roofOutline(polygon, outline).empty())
        std::abort();  // the roof was made of it
    double area = twiceArea(outline.outer);
    for (const FootprintRing& hole : outline.holes)
        area += twiceArea(hole);
    if (!(std::fabs(slopes - area) <= 1e-6 * std::fabs(area) + 1e-9))
        std::abort();
    return 0;
}
