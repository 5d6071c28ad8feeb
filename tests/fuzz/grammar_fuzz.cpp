// Grammar text as a user may write it, down the program's own paths: the
// load of File > Load Grammar (reading, a failure with its place in the
// file, the listing, the grammar check after the load), `marrowick check`,
// the derivation of one building, a small city made on one thread and on
// two, which must be the same lot for lot (a difference stops the run), and
// the shader text of the graphics-card path.
#include "tests/fuzz/fuzz_support.h"

#include "engine/asset_library.h"
#include "engine/city.h"
#include "scene/digest.h"
#include "engine/derivation.h"
#include "grammar/check.h"
#include "session/grammar_file.h"
#include "gpu/shader_generator.h"
#include "scene/image_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// As the program checks: textures under textures/ (the fuzz folder's),
// through the program's image decoder.
const CheckOptions& checkOptions()
{
    static const CheckOptions options = [] {
        CheckOptions o;
        o.textureFolder = fuzzFolder() / "textures/";
        o.imageProblem = imageProblem;
        o.assetProblem = assetProblem;
        return o;
    }();
    return options;
}

// Each lot's digest of a 3 by 2 city, from the engine as at start-up.
std::string cityOn(int threads)
{
    resetEngine();
    std::string digests;
    deriveLots(loadedGrammar, 7, defaultDerivationState(), LotSequence{{3, 2}}, threads, [&](Building& b) {
        digests += std::to_string(b.lot[0]) + " " + std::to_string(b.lot[1]) + " " +
                   digestText(componentDigest(b.components)) + "\n";
    });
    return digests;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceConsole();
    resetEngine();
    const std::string path = fuzzFolder() / "input.grammar";
    writeText(path, std::string(reinterpret_cast<const char*>(data), size));

    checkGrammarFile(path, checkOptions());

    attributeCount = 0;
    checkAfterLoad = &checkOptions();
    if (loadGrammar(path)) {
        derive(loadedGrammar, makeLot(0, 0, 0));
        const std::string one = cityOn(1), two = cityOn(2);
        if (one != two) {
            std::fprintf(stderr, "The city differs on 1 and 2 threads:\n%s---\n%s", one.c_str(), two.c_str());
            std::abort();
        }
        std::ostringstream shader;
        emitRuleCode(loadedGrammar, shader);
    }
    clearGrammar();
    return 0;
}
