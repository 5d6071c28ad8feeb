// Real clients read what `marrowick generate` writes: Khronos's glTF
// validator finds no error and no warning in the .glb and the .gltf, and assimp imports
// the .glb and the .obj with the number of triangles and the bounding box
// that the generated components make. The expectations are computed here,
// from the components, apart from the exporter's own mesh code.
#include "engine/city.h"
#include "session/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/grammar_file.h"

#include "tests/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr unsigned SEED = 11;

struct Sample {
    const char* grammar;
    bool city;
};

void PrintTo(const Sample& sample, std::ostream* out)
{
    *out << sample.grammar << (sample.city ? " --city" : "");
}

std::string sampleName(const testing::TestParamInfo<Sample>& info)
{
    std::string name = info.param.grammar;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    return name + (info.param.city ? "City" : "Building");
}

// Standard output and exit status of a shell command.
struct CommandRun {
    std::string output;
    int status = -1;
};

CommandRun run(const std::string& command)
{
    CommandRun result;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// What the components of a generation make, by the rules of the exporter's
// contract: two triangles per box face whose two sides are both non-zero,
// one such face where the box is flat along the third axis unless it lies
// on a box's face turned the other way, and the world box around the
// corners of those faces.
struct Expected {
    std::array<double, 3> low{{1e30, 1e30, 1e30}}, high{{-1e30, -1e30, -1e30}};

    void add(const BuildingComponent& c)
    {
        // The faces by the two axes they span.
        static const int SPANS[3][3] = {{0, 2, 1}, {0, 1, 2}, {2, 1, 0}};  // and the axis across
        for (const auto& span : SPANS) {
            if (c.size[span[0]] == 0 || c.size[span[1]] == 0)
                continue;
            for (int corner = 0; corner < 8; ++corner) {
                double p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = c.position[k] + ((corner >> k) & 1 ? c.size[k] : 0);
                include(turned(c, p));
            }
            const int across = span[2];
            double axis[3] = {0, 0, 0};
            axis[across] = 1;
            const std::array<double, 3> out = turned(c, axis);
            if (c.size[across] == 0) {
                flatFaces.emplace_back(place(c, across, 0), out);
                continue;
            }
            boxTriangles += 4;  // the face on each side of the box
            boxFaces[place(c, across, 0)].push_back({-out[0], -out[1], -out[2]});
            boxFaces[place(c, across, c.size[across])].push_back(out);
        }
    }

    unsigned long triangles() const
    {
        unsigned long count = boxTriangles;
        for (const auto& [where, out] : flatFaces) {
            const auto box = boxFaces.find(where);
            count += box != boxFaces.end() &&
                             std::any_of(box->second.begin(), box->second.end(),
                                         [&](const std::array<double, 3>& n) {
                                             return n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < -0.999;
                                         })
                         ? 0
                         : 2;
        }
        return count;
    }

private:
    // A face's corners in the world, rounded to a millimetre and sorted.
    using Place = std::vector<std::array<long, 3>>;
    unsigned long boxTriangles = 0;
    std::map<Place, std::vector<std::array<double, 3>>> boxFaces;  // with their outward normals
    std::vector<std::pair<Place, std::array<double, 3>>> flatFaces;

    static Place place(const BuildingComponent& c, int across, double at)
    {
        Place corners;
        const int a = (across + 1) % 3, b = (across + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            double p[3];
            p[across] = c.position[across] + at;
            p[a] = c.position[a] + (corner & 1 ? c.size[a] : 0);
            p[b] = c.position[b] + (corner & 2 ? c.size[b] : 0);
            const std::array<double, 3> world = turned(c, p);
            corners.push_back({std::lround(world[0] * 1000), std::lround(world[1] * 1000),
                               std::lround(world[2] * 1000)});
        }
        std::sort(corners.begin(), corners.end());
        return corners;
    }

public:
    // Rz * Ry * Rx * p, angles in degrees.
    static std::array<double, 3> turned(const BuildingComponent& c, const double p[3])
    {
        const double r = M_PI / 180;
        const double ax = c.rotation[0] * r, ay = c.rotation[1] * r, az = c.rotation[2] * r;
        const double x1 = p[0];
        const double y1 = std::cos(ax) * p[1] - std::sin(ax) * p[2];
        const double z1 = std::sin(ax) * p[1] + std::cos(ax) * p[2];
        const double x2 = std::cos(ay) * x1 + std::sin(ay) * z1;
        const double z2 = -std::sin(ay) * x1 + std::cos(ay) * z1;
        return {std::cos(az) * x2 - std::sin(az) * y1, std::sin(az) * x2 + std::cos(az) * y1, z2};
    }

    void include(const std::array<double, 3>& p)
    {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
};

class ClientsTest : public testing::TestWithParam<Sample> {
protected:
    TempFolder folder;

    // Writes the sample with `marrowick generate` to folder/name.
    std::string generate(const std::string& name, const std::string& options = "")
    {
        const Sample& sample = GetParam();
        const std::string path = folder / name;
        const CommandRun result = run(std::string(MARROWICK_PROGRAM) + " generate --seed " + std::to_string(SEED) +
                               (sample.city ? " --city" : "") + options + " -o " + quoted(path) + " " +
                               sample.grammar);
        EXPECT_EQ(result.status, 0) << result.output;
        return path;
    }

    // The same generation in this process, as the window and generate do it.
    Expected expected()
    {
        seedRandom(SEED);
        EXPECT_TRUE(loadGrammar(GetParam().grammar, false));
        Expected e;
        if (!GetParam().city) {
            for (const BuildingComponent& c : derive(loadedGrammar, makeLot(0, 0, 0)))
                e.add(c);
            return e;
        }
        CityDerivation city(loadedGrammar, drawCitySeed());
        for (int i = 0; i < cityGridSize; ++i)
            for (int j = 0; j < cityGridSize; ++j)
                for (const BuildingComponent& c : city.lot(i, j).components)
                    e.add(c);
        return e;
    }
};

// The validator does not decode compressed views; it checks the rest.
TEST_P(ClientsTest, GltfValidatorFindsNoErrorOrWarning)
{
    const std::pair<const char*, const char*> files[] = {
        {"sample.glb", ""}, {"sample.gltf", ""}, {"compressed.glb", " --compress"}};
    for (const auto& [name, options] : files) {
        const CommandRun report = run("node " + quoted(SOURCE_DIR "/tests/clients/validate_gltf.js") + " " +
                               quoted(VALIDATOR_DIR) + " " + quoted(generate(name, options)));
        std::printf("%s", report.output.c_str());
        EXPECT_EQ(report.status, 0) << report.output;
        EXPECT_NE(report.output.find(": 0 errors, 0 warnings,"), std::string::npos) << report.output;
    }
}

// assimp info prints "Faces:" after triangulating, and the box as
// "Minimum point      (x y z)" with six decimals.
TEST_P(ClientsTest, AssimpImportsWhatWasGenerated)
{
    const Expected e = expected();
    for (const char* name : {"sample.glb", "sample.obj"}) {
        const CommandRun info = run("assimp info " + quoted(generate(name)));
        ASSERT_EQ(info.status, 0) << info.output;
        std::istringstream lines(info.output);
        std::string line;
        unsigned long faces = 0;
        double low[3] = {NAN, NAN, NAN}, high[3] = {NAN, NAN, NAN};
        while (std::getline(lines, line)) {
            std::sscanf(line.c_str(), "Faces: %lu", &faces);
            std::sscanf(line.c_str(), "Minimum point (%lf %lf %lf)", &low[0], &low[1], &low[2]);
            std::sscanf(line.c_str(), "Maximum point (%lf %lf %lf)", &high[0], &high[1], &high[2]);
        }
        EXPECT_EQ(faces, e.triangles()) << name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], e.low[k], 1e-3) << name << " axis " << k;
            EXPECT_NEAR(high[k], e.high[k], 1e-3) << name << " axis " << k;
        }
    }
}

// The village: asset meshes written once each and placed by node matrices;
// storeys on the footprints of the OpenStreetMap fixture: the outlines'
// masses, tops and bottoms as meshes, the walls as faces.
TEST(MeshCityClients, GltfValidatorFindsNoError)
{
    const struct {
        const char* file;
        const char* arguments;
    } files[] = {
        {"village.glb", "--city grammars/village.grammar"},
        {"village.gltf", "--city grammars/village.grammar"},
        {"compressed.gltf", "--city --compress grammars/village.grammar"},
        {"footprints.glb", "--lots tests/fixtures/osm/somes.pbf tests/fixtures/footprint_walls.grammar"},
        {"footprints.gltf", "--lots tests/fixtures/osm/somes.pbf tests/fixtures/footprint_walls.grammar"},
    };
    TempFolder folder;
    for (const auto& [name, arguments] : files) {
        const std::string path = folder / name;
        const CommandRun made = run(std::string(MARROWICK_PROGRAM) + " generate --seed " + std::to_string(SEED) +
                                    " -o " + quoted(path) + " " + arguments);
        ASSERT_EQ(made.status, 0) << made.output;
        const CommandRun report = run("node " + quoted(SOURCE_DIR "/tests/clients/validate_gltf.js") + " " +
                                      quoted(VALIDATOR_DIR) + " " + quoted(path));
        std::printf("%s", report.output.c_str());
        EXPECT_EQ(report.status, 0) << report.output;
        EXPECT_NE(report.output.find(": 0 errors,"), std::string::npos) << report.output;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleGrammars, ClientsTest,
                         testing::Values(Sample{"grammars/townhouse.grammar", false},
                                         Sample{"grammars/townhouse.grammar", true},
                                         Sample{"grammars/example.grammar", false},
                                         Sample{"grammars/example.grammar", true}),
                         sampleName);

}  // namespace
