// Grammar text as a user may write it, down the program's own paths: the
// load of File > Load Grammar (reading, a failure with its place in the
// file, the listing, the grammar check after the load), `marrowick check`,
// the derivation of one building and the shader text of the graphics-card
// path.
#include "tests/fuzz/fuzz_support.h"

#include "engine/asset_library.h"
#include "engine/derivation.h"
#include "grammar/check.h"
#include "session/grammar_file.h"
#include "gpu/shader_generator.h"
#include "engine/image_file.h"

#include <cstdint>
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
        std::ostringstream shader;
        emitRuleCode(loadedGrammar, shader);
    }
    clearGrammar();
    return 0;
}
