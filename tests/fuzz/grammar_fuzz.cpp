// Grammar text as a user may write it: load, listing, the derivation of one
// building and the shader text of the graphics-card path.
#include "tests/fuzz/fuzz_support.h"

#include "engine/derivation.h"
#include "grammar/loader.h"
#include "grammar/parser.h"
#include "gpu/shader_generator.h"

#include <cstdint>
#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceConsole();
    resetEngine();
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    auto grammar = std::make_unique<Grammar>();
    grammar->ruleCount = 0;
    if (parseGrammar(file, *grammar) == PARSE_OK) {
        printGrammar(*grammar);
        derive(*grammar, makeLot(0, 0, 0));
        std::ostringstream shader;
        emitRuleCode(*grammar, shader);
    }
    std::fclose(file);
    for (int r = 0; r < grammar->ruleCount; ++r)
        releaseRule(grammar->rules[r]);
    return 0;
}
