// The grammar check. Each kind of mistake has one function below; all of
// them only read the grammar.
#include "grammar/check.h"

#include "base/quoted_text.h"
#include "grammar/attribute_sites.h"
#include "grammar/diagnostics.h"
#include "grammar/loader.h"
#include "grammar/made_symbols.h"
#include "grammar/model_assets.h"
#include "grammar/parser.h"
#include "grammar/scanner.h"
#include "grammar/scope_sizes.h"
#include "grammar/site_places.h"
#include "grammar/walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

// A draw r lies in [0, 1] in steps of 1/32767; sums closer to 1 than this are 1.
constexpr float PROBABILITY_SLACK = 1e-5f;

// What an operation takes, for the Parameters warnings.
struct OperationShape {
    const char* keyword;
    // call() words a parameter count whose top is MAX_PARAMS as "at least minParams" (Subdiv), a
    // range with equal ends as one number, and any other range as "min or max", so Roof reads "2
    // or 3" and Model "0 or 1".
    int minParams, maxParams;  // maxParams -1: any number
    const char* params;        // how the parameters read, for the message
    // names() reads 0 as "names in braces are ignored" and warns about any. It handles -1 on its
    // own, one name per part after Subdiv's axis. It reads 1 as "exactly one", warning when none
    // is given (except for Size and Extrude) or when more are given.
    int names;                 // successor names used: 0, 1, or -1 one per part (Subdiv)
};

// operand(), call() and names() index this table by operation id, as SHAPES[c.ID], so the rows
// must follow the ids in order. The assertion below checks only their number.
const OperationShape SHAPES[OPERATION_COUNT] = {
    {"Comp", 1, 1, "the word sidefaces", 1},
    {"Subdiv", 2, MAX_PARAMS, "an axis and the part sizes", -1},
    {"Size", 3, 3, "x, y, z", 1},
    {"rand", 2, 2, "low, high", 0},
    {"Replace", 1, 1, "a shape name", 0},
    {"Texture", 1, 2, "an image name and, to spread it, any second value", 0},
    {"Repeat", 2, 2, "an axis and a tile size", 1},
    {"[", 0, 0, "none", 0},
    {"]", 0, 0, "none", 0},
    {"Translate", 3, 3, "x, y, z", 0},
    {"RX", 1, 1, "an angle", 0},
    {"RY", 1, 1, "an angle", 0},
    {"RZ", 1, 1, "an angle", 0},
    {"Model", 0, 1, "an asset file name", 0},
    {"Assign", 2, 2, "a variable name and a value", 0},
    {"RepeatFit", 2, 2, "an axis and a tile size", 1},
    {"Roof", 2, 3, "a roof type, an angle and an overhang", 1},
    {"Rotate", 2, 2, "an axis and an angle", 0},
    {"Extrude", 1, 1, "a height", 1},
};
static_assert(sizeof SHAPES / sizeof SHAPES[0] == OPERATION_COUNT, "one shape per operation id");

// These are the names an expression may read besides the lot's variables and assigned names.
// unknownVariables also offers only these as the nearest spelling, so a lot variable is accepted
// but never suggested.
const char* const SCOPE_VARIABLES[] = {"Scope.sx", "Scope.sy", "Scope.sz", "Scope.rx", "Scope.ry",
                                       "Scope.rz", "Scope.px", "Scope.py", "Scope.pz",
                                       "Scope.index", "Scope.count"};

// A name or character of the file between quotes, made safe to print.
std::string quoted(const std::string& name)
{
    return "'" + quotedText(name) + "'";
}

// The count comes first, and only exactly 1 takes the singular: 1 gives "1 part", 0 gives "0
// parts", 3 gives "3 parts".
std::string plural(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A float as a user wrote it: 0.3, 1.25, 40.
std::string number(double value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot whatever the program's global locale is, so
    // 1.25 never prints as "1,25".
    out.imbue(std::locale::classic());
    out << static_cast<float>(value);
    return out.str();
}

// The word a parameter names: a single Variable token, else empty.
std::string word(const Expression& e)
{
    // A Parameter token counts as a word too. "X" gives "X", while "X+1", a number or an empty
    // expression give "".
    return e.count == 1 && e.tokens[0].op == 0 && (e.tokens[0].kind == Variable || e.tokens[0].kind == Parameter)
        ? e.tokens[0].name : "";
}

// The text of names joined by '-' ("my-wall.bmp", read as my minus
// wall.bmp), or "" for any other expression.
std::string hyphenatedName(const Expression& e)
{
    // The postfix tokens are replayed on a stack of texts, where each '-' joins its two operands.
    // For my, wall.bmp, '-' the stack goes [my], then [my, wall.bmp], then [my-wall.bmp]. "a-b-c"
    // gives "a-b-c" the same way.
    std::vector<std::string> stack;
    for (int t = 0; t < e.count; ++t) {
        const ExprToken& token = e.tokens[t];
        if (token.op == 0 && token.kind == Variable) {
            stack.push_back(token.name);
        } else if (token.op == '-' && stack.size() >= 2) {
            const std::string right = stack.back();
            stack.pop_back();
            stack.back() += "-" + right;
        } else {
            // A number, any other operator, or a '-' short of two operands means the expression is
            // not made only of hyphenated names.
            return "";
        }
    }
    // A lone name (count 1) gives "", so only a real subtraction is reported as a hyphenated name.
    return stack.size() == 1 && e.count > 1 ? stack[0] : "";
}

bool isAxis(const std::string& name)
{
    return name == "X" || name == "Y" || name == "Z";
}

// Every call written inside an expression, nested ones included.
template <typename Visit>
void forEachCallIn(const Expression& e, Visit visit)
{
    // The visit is depth-first, each call before the calls nested in its own parameters, so a rand
    // inside a rand's bound is visited as well.
    for (int i = 0; i < e.count; ++i)
        if (const OperationCall* call = e.tokens[i].call) {
            visit(*call);
            for (int p = 0; p < call->NumParams; ++p)
                forEachCallIn(call->params[p], visit);
        }
}

// Every expression the engine evaluates: requirements, the parameters that
// are no words, and the parameters of the rand calls inside them.
template <typename Visit>
void forEachEvaluated(const Grammar& grammar, Visit visit)
{
    // Word parameters (axes, names, sidefaces) are never evaluated, so neither they nor any calls
    // written in them reach the visitor.
    auto params = [&](const OperationCall& call) {
        for (int p = 0; p < call.NumParams; ++p)
            if (!isWordParameter(call.ID, p))
                visit(call.params[p]);
    };
    for (int r = 0; r < ruleCountOf(grammar); ++r) {
        // A requirement is visited whole, even when it has no tokens.
        visit(grammar.rules[r].requirement);
        forEachCallIn(grammar.rules[r].requirement, params);
    }
    forEachAction(grammar, [&](const GrammarRule&, const Action& action) {
        params(action);
        for (int p = 0; p < action.NumParams; ++p)
            if (!isWordParameter(action.ID, p))
                forEachCallIn(action.params[p], params);
        // Each argument passed to a rule is evaluated, so it is visited along with the calls
        // written inside it.
        for (const std::vector<Expression>& arguments : action.arguments)
            for (const Expression& argument : arguments) {
                visit(argument);
                forEachCallIn(argument, params);
            }
    });
}

// The folder as it was searched: its absolute path, so that a run from
// another folder shows which one was looked in.
std::string searchedFolder(const std::string& folder)
{
    std::error_code error;
    // The error_code form does not throw. If the path cannot be made absolute, the folder is shown
    // as given. lexically_normal drops "." and ".." segments from what is shown.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal().string();
}

// The checker keeps references to the grammar and options, so it must not outlive them. The entry
// points below only use temporaries. Warnings build up in one vector, so each checker is run once.
class Checker {
public:
    Checker(const Grammar& grammar, const CheckOptions& options) : grammar(grammar), options(options) {}

    std::vector<GrammarWarning> run(const std::vector<StrayCharacter>& strays)
    {
        // This step must come first: unmadeSymbols and symbolsWithoutRule read the made, rewritten
        // and madeByEngine sets that it fills.
        collectSymbols();
        textures();
        assets();
        unmadeSymbols();
        symbolsWithoutRule();
        probabilities();
        learningSlots();
        parameters();
        facesTakenBefore();
        roofAngles();
        unknownVariables();
        // Warnings about overfull splits come from elsewhere and are moved in unchanged. The final
        // sort places them with the rest.
        for (GrammarWarning& w : overfullSplitWarnings(grammar))
            warnings.push_back(std::move(w));
        for (const StrayCharacter& stray : strays)
            warn(WarningKind::StrayCharacter, stray.at,
                 "stray character " + quoted(stray.text) + " is ignored");
        return sorted();
    }

    // The warnings about Model's assets alone.
    std::vector<GrammarWarning> runAssets()
    {
        assets();
        return sorted();
    }

private:
    const Grammar& grammar;
    const CheckOptions& options;
    std::vector<GrammarWarning> warnings;
    // emplace never overwrites, so a name made in several places keeps the position where it is
    // first made.
    std::map<std::string, SourcePos> made;  // symbols the file makes, where first made
    std::set<std::string> rewritten;        // predecessors
    std::set<std::string> madeByEngine;     // "finished" and "terminal", where an operation makes them

    std::vector<GrammarWarning> sorted()
    {
        // The sort is stable, so warnings on the same line and column keep the order in which the
        // checks issued them.
        std::stable_sort(warnings.begin(), warnings.end(), [](const GrammarWarning& a, const GrammarWarning& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
        // A copy is returned, and the member vector is kept.
        return warnings;
    }

    void warn(WarningKind kind, SourcePos at, const std::string& message)
    {
        // The hint starts empty. unknownVariables fills it in later through warnings.back(), right
        // after warning.
        warnings.push_back(GrammarWarning{kind, at, message, ""});
    }

    // Which symbols the actions make, as the operations push them. The
    // engine's own names are not the file's: a shape it names is finished.
    void collectSymbols()
    {
        for (int r = 0; r < ruleCountOf(grammar); ++r)
            rewritten.insert(grammar.rules[r].predecessor);
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            for (const MadeSymbol& symbol : madeSymbols(a)) {
                // The engine's own names count as made for isMade, but symbolsWithoutRule never
                // sees them, so they never draw a "no rule" warning.
                if (symbol.name == FINISHED_SYMBOL || symbol.name == TEXTURED_SYMBOL)
                    madeByEngine.insert(symbol.name);
                else
                    made.emplace(symbol.name, symbol.at);
            }
        });
    }

    void textures()
    {
        // Uses are counted per image name, so each named image is checked on disk and reported
        // once, at its first use.
        std::map<std::string, int> uses;
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            if (a.ID != OP_TEXTURE)
                return;
            const std::string name = word(a.params[0]);
            // An expression in place of a name is always warned, even when the image it falls back
            // to exists. Every such use is reported, since these are not counted in uses.
            if (name.empty()) {
                // The engine takes the first name written, whatever follows it.
                const std::string taken = a.NumParams > 0 ? firstName(a.params[0]) : "";
                // This is the message for when no name can be taken at all.
                std::string outcome = "the shape is drawn with brick.bmp";
                if (!taken.empty()) {
                    std::string problem;
                    const WarningKind kind = textureProblem(taken, problem);
                    outcome = "the shape takes the image " + quoted(taken)
                        + (problem.empty() ? ""
                           : kind == WarningKind::MissingTexture
                               ? ", which is not in " + searchedFolder(options.textureFolder) + ": it is drawn untextured"
                               : ", which cannot be read as an image (" + problem + "): it is drawn untextured");
                }
                warn(WarningKind::MissingTexture, a.NumParams > 0 ? a.params[0].at : a.at,
                     taken.empty() && hyphenatedName(a.params[0]).empty() ? "Texture has no image name: " + outcome
                                                                          : notAName(a, "Texture", "image") + outcome);
                return;
            }
            // The second and later uses of a name have already been checked.
            if (uses[name]++ > 0)
                return;
            std::string problem;
            const WarningKind kind = textureProblem(name, problem);
            if (problem.empty())
                return;
            if (kind == WarningKind::MissingTexture)
                warn(kind, a.params[0].at,
                     "texture " + quoted(name) + " is not in " + searchedFolder(options.textureFolder)
                         + ": the shape is drawn untextured");
            else
                warn(kind, a.params[0].at,
                     "texture " + searchedFolder(options.textureFolder) + name + " cannot be read as an image ("
                         + problem + "): the shape is drawn untextured");
        });
    }

    // Why a Texture or Model parameter is no name, up to what the shape takes.
    static std::string notAName(const Action& a, const std::string& keyword, const std::string& noun)
    {
        // For "my-wall.bmp" the suggestion becomes "my_wall.bmp". Every '-' is replaced, so
        // "a-b-c" gives "a_b_c".
        const std::string hyphenated = a.NumParams > 0 ? hyphenatedName(a.params[0]) : "";
        if (hyphenated.empty())
            return keyword + " takes " + (noun == "image" ? "an image" : "an asset file") + " name, not an expression: ";
        std::string renamed = hyphenated;
        std::replace(renamed.begin(), renamed.end(), '-', '_');
        return quoted(hyphenated) + " reads as a subtraction, not an " + noun
            + " name: a name holds letters, digits, '_' and '.' (rename the " + noun + ", say to " + renamed + "): ";
    }

    // Whether the image `name` is drawn: an empty problem when it is, else
    // MissingTexture or UnreadableTexture and why.
    WarningKind textureProblem(const std::string& name, std::string& problem) const
    {
        // The folder and name are joined as text with no separator added, so the folder is
        // expected to end with one. The same joining shows up in the unreadable-texture message.
        const std::string path = options.textureFolder + name;
        struct stat status;
        // A path that cannot be stat'ed, or that is a folder, counts as missing before any read is
        // tried.
        if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
            problem = "missing";
            return WarningKind::MissingTexture;
        }
        problem = imageProblem(path);
        // UnreadableTexture is returned even when problem is empty. Callers look at the problem
        // first and ignore the kind when it is empty.
        return WarningKind::UnreadableTexture;
    }

    void assets()
    {
        // Every named asset enters told on first sight, whether or not it has a problem, so a
        // named asset is reported at most once. Unnamed Model parameters are warned at each use.
        std::set<std::string> told;
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            if (a.ID != OP_MODEL || a.NumParams == 0)
                return;
            const std::string name = word(a.params[0]);
            if (!name.empty()) {
                const std::string problem = assetProblem(name);
                if (told.insert(name).second && !problem.empty())
                    warnings.push_back(assetWarning(name, options.assetFolder, problem, a.params[0].at));
                return;
            }
            // The engine takes the first name written, whatever follows it.
            const std::string taken = firstName(a.params[0]);
            if (taken.empty()) {
                warn(WarningKind::Parameters, a.params[0].at,
                     "Model needs an asset file name here: without one it does nothing");
                return;
            }
            const std::string problem = assetProblem(taken);
            // A usable asset, or one whose only trouble is PACKED_IMAGES, still gets a Parameters
            // warning, because the parameter is not a name. Otherwise the kind follows the
            // problem.
            warn(problem.empty() || problem == PACKED_IMAGES ? WarningKind::Parameters
                     : problem == NO_SUCH_ASSET             ? WarningKind::MissingAsset
                                                            : WarningKind::UnreadableAsset,
                 a.params[0].at,
                 notAName(a, "Model", "asset") + "the shape takes the asset " + quoted(taken)
                     + (problem.empty() || problem == PACKED_IMAGES ? ""
                        : problem == NO_SUCH_ASSET
                            ? ", which is not in " + searchedFolder(options.assetFolder) + ": it is drawn as its plain box"
                            : ", which cannot be read (" + problem + "): it is drawn as its plain box"));
        });
    }

    static bool opens(const std::string& path)
    {
        // The file is only tried for reading and closed at once: openable means usable unless a
        // hook in the options says more.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file)
            std::fclose(file);
        return file != nullptr;
    }

    std::string imageProblem(const std::string& path) const
    {
        // When the options supply a hook it decides alone. Without one, an image that opens is
        // taken as readable.
        if (options.imageProblem)
            return options.imageProblem(path);
        return opens(path) ? "" : "it cannot be opened";
    }

    std::string assetProblem(const std::string& name) const
    {
        if (options.assetProblem)
            return options.assetProblem(options.assetFolder, name);
        // Without a hook, any failure to open, whatever its cause, reads as NO_SUCH_ASSET.
        return opens(options.assetFolder + name) ? "" : NO_SUCH_ASSET;
    }

    bool isMade(const std::string& symbol) const
    {
        // lot, the axiom, is made without any rule making it.
        return made.count(symbol) || madeByEngine.count(symbol) || symbol == AXIOM_SYMBOL;
    }

    void unmadeSymbols()
    {
        // A predecessor that heads several rules is reported once, at its first rule.
        std::set<std::string> reported;
        for (int r = 0; r < ruleCountOf(grammar); ++r) {
            const GrammarRule& rule = grammar.rules[r];
            if (!isMade(rule.predecessor) && reported.insert(rule.predecessor).second)
                warn(WarningKind::UnmadeSymbol, rule.at,
                     "rule for " + quoted(rule.predecessor) + " never applies: no rule makes a "
                         + quoted(rule.predecessor) + " shape, and it is not lot");
        }
    }

    void symbolsWithoutRule()
    {
        // The map walks in name order, but the final sort places the warnings by their position in
        // the file.
        for (const auto& [symbol, at] : made)
            if (!rewritten.count(symbol))
                warn(WarningKind::SymbolWithoutRule, at,
                     quoted(symbol) + " is made here but has no rule and no texture: it will be drawn"
                                      " as a plain brick box");
    }

    void probabilities()
    {
        for (int r = 0; r < ruleCountOf(grammar); ++r) {
            const GrammarRule& rule = grammar.rules[r];
            const ActionListSet& set = *rule.actionLists;
            const std::string name = quoted(rule.predecessor);
            // The stored probabilities are running totals: the sum is read from the last
            // alternative, and an alternative's own share is its total minus the one before. A
            // first total under 0.0001 makes the rule non-random.
            if (set.lists[0].probability < 0.0001f) {
                // The engine runs the first alternative of such a rule and draws nothing.
                if (set.listCount > 1)
                    warn(WarningKind::IgnoredAlternatives, set.lists[1].at,
                         "the first alternative of " + name
                             + " has no probability, so the rule always runs it: "
                             + (set.listCount == 2 ? "this alternative never runs"
                                                   : "this one and the later alternatives never run"));
                continue;
            }
            const ActionList& last = set.lists[set.listCount - 1];
            const float sum = last.probability;
            // As an example, shares 0.5, 0.4, 0.3 have totals 0.5, 0.9, 1.2. The loop stops at
            // first = 3, so cut = 2, before = 0.9 and written = 0.3. The message reads
            // "alternative 3 is chosen with 0.1 instead of 0.3".
            if (sum > 1.0f + PROBABILITY_SLACK) {
                // Alternative k takes the draws from the total before it up to
                // its own; draws never reach 1 or above.
                int first = 1;
                // This finds the first alternative whose total reaches 1. Every alternative after
                // it is unreachable. For 0.6, 0.6, 0.2 (totals 0.6, 1.2, 1.4) it stops at first =
                // 2, so alternative 3 is named.
                while (first < set.listCount && set.lists[first - 1].probability < 1.0f - PROBABILITY_SLACK)
                    ++first;
                const int cut = first - 1;  // the alternative that reaches past 1
                std::string what;
                if (first < set.listCount)
                    what = (first + 1 == set.listCount ? "alternative " + std::to_string(first + 1)
                                                       : "alternatives " + std::to_string(first + 1) + " to "
                                                             + std::to_string(set.listCount))
                        + " can never be chosen";
                const float before = cut > 0 ? set.lists[cut - 1].probability : 0.0f;
                const float written = set.lists[cut].probability - before;
                // A cut whose total is exactly 1 within the slack loses no share. For 0.5, 0.5,
                // 0.2 only "alternative 3 can never be chosen" is said.
                if (set.lists[cut].probability > 1.0f + PROBABILITY_SLACK && 1.0f - before < written - PROBABILITY_SLACK)
                    what = "alternative " + std::to_string(cut + 1) + " is chosen with "
                        + number(1.0f - before) + " instead of " + number(written)
                        + (what.empty() ? "" : ", and " + what);
                warn(WarningKind::ProbabilitiesAbove, set.lists[cut].at,
                     "the probabilities of " + name + " sum to " + number(sum) + ", above 1: " + what);
            } else if (sum < 1.0f - PROBABILITY_SLACK) {
                // With shares 0.3 and 0.5 the sum is 0.8, and the message reads "the other 20% of
                // draws".
                warn(WarningKind::ProbabilitiesBelow, last.at,
                     "the probabilities of " + name + " sum to " + number(sum) + ", below 1: the other "
                         + number((1.0f - sum) * 100.0f) + "% of draws choose nothing and delete the shape");
            }
        }
    }

    void learningSlots()
    {
        // Site indices count across every grammar read since start-up, so a small grammar can
        // still land past the slots.
        const std::vector<AttributeSite> sites = attributeSites(grammar, {});
        const auto beyond = std::find_if(sites.begin(), sites.end(),
                                         [](const AttributeSite& site) { return site.index >= ATTRIBUTE_SLOTS; });
        if (beyond == sites.end())
            return;
        // more counts the sites after the first one past the limit. With sites numbered 0 to 21,
        // beyond is 20 and more is 1.
        const long more = sites.end() - beyond - 1;
        std::string message = "shapes have " + std::to_string(ATTRIBUTE_SLOTS)
            + " learning slots, but this random choice takes slot " + std::to_string(beyond->index)
            + (more > 0 ? " (and " + std::to_string(more) + " more after it)" : "") + ": learning will not see "
            + (more > 0 ? "them" : "it");
        // The grammar has no more sites than there are slots, yet one lands past them, so the
        // numbering was taken up by earlier loads.
        if (sites.size() <= static_cast<size_t>(ATTRIBUTE_SLOTS))
            message += "; the grammar has only " + std::to_string(sites.size())
                + ", but earlier loads took the first slots: restart the program to number from 0";
        warn(WarningKind::LearningSlots, beyond->at, message);
    }

    void parameters()
    {
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            // A rand written as an action gets only this warning. Its counts and names are not
            // checked.
            if (a.ID == OP_RAND) {
                warn(WarningKind::Parameters, a.at,
                     "rand does nothing as an action: write it inside a parameter");
                return;
            }
            call(a);
            names(a);
            for (int p = 0; p < a.NumParams; ++p)
                forEachCallIn(a.params[p], [&](const OperationCall& c) { operand(c); });
            for (const std::vector<Expression>& arguments : a.arguments)
                for (const Expression& argument : arguments)
                    forEachCallIn(argument, [&](const OperationCall& c) { operand(c); });
        });
        for (int r = 0; r < ruleCountOf(grammar); ++r)
            forEachCallIn(grammar.rules[r].requirement, [&](const OperationCall& c) { operand(c); });
    }

    // A call inside an expression: only rand gives a value there.
    void operand(const OperationCall& c)
    {
        // A rand used as a value still goes through call() for its count of bounds. Any other
        // operation is warned as giving 0.
        if (c.ID == OP_RAND)
            call(c);
        else
            warn(WarningKind::Parameters, c.at,
                 std::string(SHAPES[c.ID].keyword) + " inside a parameter gives 0: only rand gives a value");
    }

    // The parameters of an operation, and the words some of them must be.
    void call(const OperationCall& c)
    {
        const OperationShape& shape = SHAPES[c.ID];
        const std::string keyword = shape.keyword;
        // A Comp that chooses faces is not checked here; facesTakenBefore checks it.
        if (choosesFaces(c))
            return;
        if (c.NumParams < shape.minParams || (shape.maxParams >= 0 && c.NumParams > shape.maxParams)) {
            const std::string takes = shape.minParams == shape.maxParams ? std::to_string(shape.minParams)
                : shape.maxParams == MAX_PARAMS ? "at least " + std::to_string(shape.minParams)
                                                : std::to_string(shape.minParams) + " or "
                            + std::to_string(shape.maxParams);
            warn(WarningKind::Parameters, c.at,
                 keyword + " has " + plural(c.NumParams, "parameter", "parameters") + " but takes " + takes
                     + " (" + shape.params + ")");
        }
        // Only the word X, Y or Z passes: an expression or any other name falls back to X, as the
        // message says.
        if ((c.ID == OP_SUBDIV || c.ID == OP_REPEAT || c.ID == OP_REPEAT_FIT || c.ID == OP_ROTATE) && c.NumParams > 0
            && !isAxis(word(c.params[0])))
            warn(WarningKind::Parameters, c.params[0].at,
                 keyword + " needs the axis X, Y or Z here: anything else "
                     + (c.ID == OP_ROTATE ? "turns about X" : "splits along X"));
        if (c.ID == OP_COMP && c.NumParams > 0 && word(c.params[0]) != "sidefaces")
            warn(WarningKind::Parameters, c.params[0].at,
                 "Comp does nothing unless its parameter is sidefaces: the shape disappears");
        if (c.ID == OP_ASSIGN && c.NumParams > 0 && word(c.params[0]).empty())
            warn(WarningKind::Parameters, c.params[0].at, "Assign needs a variable name here");
    }

    // The names in braces against the shapes the operation makes.
    void names(const Action& a)
    {
        const OperationShape& shape = SHAPES[a.ID];
        const std::string keyword = shape.keyword;
        // Model takes no names in braces, face-choosing Comp is handled by facesTakenBefore, and a
        // Roof without braces is allowed.
        if (a.ID == OP_MODEL || choosesFaces(a) || (a.ID == OP_ROOF && a.NumRep == 0))
            return;
        if (shape.names == 0) {
            if (a.NumRep > 0)
                warn(WarningKind::Parameters, a.successorAt[0],
                     keyword + " makes no shape named in braces: "
                         + (a.ID == OP_REPLACE ? "it makes the shape its parameter names, " : "")
                         + (a.ID == OP_TEXTURE ? "the textured shape is 'terminal', " : "")
                         + "these names are ignored");
            return;
        }
        if (a.ID == OP_SUBDIV) {
            // The first parameter is the axis, so Subdiv(Y, 1, 2, 3) makes 3 parts. With two names
            // it warns "the last part has". With four names it warns at the fourth name.
            const int parts = std::max(a.NumParams - 1, 0);
            if (a.NumRep < parts)
                warn(WarningKind::Parameters, a.at,
                     "Subdiv makes " + plural(parts, "part", "parts") + " but names "
                         + std::to_string(a.NumRep) + ": "
                         + (parts - a.NumRep == 1 ? "the last part has" : "the last parts have")
                         + " no name and will be drawn as a plain brick box");
            else if (a.NumRep > parts)
                warn(WarningKind::Parameters, a.successorAt[parts],
                     "Subdiv makes " + plural(parts, "part", "parts")
                         + ": the names from here on are never used");
            return;
        }
        // Size and Extrude may name nothing. Any other single-name operation without a name leaves
        // its faces or tiles unnamed.
        if (a.NumRep == 0 && a.ID != OP_SIZE && a.ID != OP_EXTRUDE)
            warn(WarningKind::Parameters, a.at,
                 keyword + " names no shape in braces: "
                     + (a.ID == OP_COMP ? "its side faces" : "its tiles")
                     + " have no name and will be drawn as plain brick boxes");
        else if (a.NumRep > 1)
            warn(WarningKind::Parameters, a.successorAt[1],
                 keyword + " uses one name: the names from here on are never used");
    }

    // Comp(face: name, ...) gives each face to the first selector that names
    // it: a later selector whose faces were all taken makes nothing, and a
    // name for one face of a group gets nothing when that face was taken.
    void facesTakenBefore()
    {
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            if (!choosesFaces(a))
                return;
            ChosenFace chosen[FACE_COUNT];
            int takenBy[FACE_COUNT];
            // takenBy maps each face to the parameter whose selector won it, or -1 when no
            // selector names it.
            std::fill(std::begin(takenBy), std::end(takenBy), -1);
            for (int f = 0, count = chooseFaces(a, chosen); f < count; ++f)
                takenBy[chosen[f].face] = chosen[f].choice;
            const std::string rule = "each face goes to the first selector that names it, and ";
            // next is where this selector's names begin among the successors, moving forward by
            // each selector's count of names.
            int next = 0;  // the first name of this selector
            for (int p = 0; p < a.NumParams; ++p) {
                const ExprToken& choice = a.params[p].tokens[0];
                const FaceSelector* selector = faceSelectorNamed(choice.name);
                // The choice token's value holds how many names its selector gives. The code reads
                // more than one as one name per face of the group, in face order.
                const int names = static_cast<int>(choice.value);
                std::vector<std::string> before;  // the selectors that took its faces
                std::vector<int> lost;            // which of its faces they took
                for (int f = 0; selector && f < selector->count; ++f) {
                    const int by = takenBy[selector->faces[f]];
                    // A face this selector won itself, or that nobody took, is not lost.
                    if (by == p || by < 0)
                        continue;
                    lost.push_back(f);
                    const std::string taker = quoted(a.params[by].tokens[0].name);
                    if (std::find(before.begin(), before.end(), taker) == before.end())
                        before.push_back(taker);
                }
                // A selector that lost every face is reported once as a whole. A group that lost
                // only some faces gets a warning at the name of each face it lost.
                if (selector && !lost.empty() && static_cast<int>(lost.size()) == selector->count)
                    warn(WarningKind::Parameters, a.params[p].at,
                         quoted(choice.name) + " gets no face: " + rule + listed(before) + " before it "
                             + (before.size() == 1 ? "takes " : "take ")
                             + (selector->count == 1 ? faceName(selector->faces[0]) : "all its faces"));
                else if (names > 1)
                    for (int f : lost)
                        warn(WarningKind::Parameters, a.successorAt[next + f],
                             quoted(a.successors[next + f]) + " gets no face: " + rule
                                 + quoted(a.params[takenBy[selector->faces[f]]].tokens[0].name)
                                 + " before it takes " + faceName(selector->faces[f]));
                next += names;
            }
        });
    }

    // A Roof whose angle, a number written, is outside what a roof takes.
    void roofAngles()
    {
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            if (a.ID != OP_ROOF || a.NumParams < 2)
                return;
            // A non-constant angle reads as NaN and is skipped. For a constant, roofAngle gives
            // the angle the roof is really made at, and any difference is reported, with ", flat"
            // added when that angle is 0.
            const float written = constantValue(a.params[1]), made = roofAngle(written);
            if (std::isnan(written) || made == written)
                return;
            warn(WarningKind::Parameters, a.params[1].at,
                 "Roof's angle " + number(written) + " is outside 0 to " + number(ROOF_ANGLE_MAX)
                     + " degrees: the roof is made at " + number(made) + (made == 0.0f ? ", flat" : ""));
        });
    }

    // "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
    static std::string listed(const std::vector<std::string>& items)
    {
        std::string text;
        for (size_t k = 0; k < items.size(); ++k)
            text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
        return text;
    }

    // The word for one face: "front", "top".
    static std::string faceName(int face)
    {
        // Only single-face selectors name one face. A face with no such selector gives "".
        for (const FaceSelector& selector : FACE_SELECTORS)
            if (selector.count == 1 && selector.faces[0] == face)
                return selector.name;
        return "";
    }

    void unknownVariables()
    {
        // Names assigned anywhere in the grammar count as known, even where the Assign follows the
        // use.
        std::set<std::string> known(std::begin(SCOPE_VARIABLES), std::end(SCOPE_VARIABLES));
        known.insert(std::begin(LOT_VARIABLES), std::end(LOT_VARIABLES));
        const std::vector<std::string> scopeNames(std::begin(SCOPE_VARIABLES), std::end(SCOPE_VARIABLES));
        forEachAction(grammar, [&](const GrammarRule&, const Action& a) {
            if (a.ID == OP_ASSIGN && !word(a.params[0]).empty())
                known.insert(word(a.params[0]));
        });
        std::set<std::string> reported;
        forEachEvaluated(grammar, [&](const Expression& e) {
            for (int i = 0; i < e.count; ++i) {
                const ExprToken& t = e.tokens[i];
                // Each unknown name is reported once for the whole grammar, at the first
                // expression that reads it.
                if (t.op == 0 && t.kind == Variable && !known.count(t.name) && reported.insert(t.name).second) {
                    warn(WarningKind::UnknownVariable, e.at,
                         quoted(t.name) + " is no Scope variable and nothing assigns it: it reads 0");
                    const std::string nearest = nearestName(t.name, scopeNames);
                    if (!nearest.empty())
                        warnings.back().hint = notAHint(t.name, "a scope variable", nearest);
                }
            }
        });
    }
};

}  // namespace

std::vector<GrammarWarning> checkGrammar(const Grammar& grammar, const CheckOptions& options,
                                         const std::vector<StrayCharacter>& strays)
{
    // The checker is a temporary, so the references it keeps never outlive this call.
    return Checker(grammar, options).run(strays);
}

std::vector<GrammarWarning> assetWarnings(const Grammar& grammar, const CheckOptions& options)
{
    // Only the Model asset checks run, without the symbol, probability or parameter checks.
    return Checker(grammar, options).runAssets();
}

GrammarWarning assetWarning(const std::string& name, const std::string& folder, const std::string& problem,
                            SourcePos at)
{
    // The folder is shown as an absolute path, with the name joined to it directly in the
    // unreadable and packed messages.
    const std::string searched = searchedFolder(folder);
    if (problem == NO_SUCH_ASSET)
        return GrammarWarning{WarningKind::MissingAsset, at,
                              "asset " + quoted(name) + " is not in " + searched
                                  + ": the shape is drawn as its plain box"};
    if (problem == PACKED_IMAGES)
        return GrammarWarning{WarningKind::PackedImages, at,
                              "asset " + searched + name + " is drawn without the images packed inside it:"
                                  " export it with its images as files and put them in textures/"};
    // Any problem other than the two named ones is taken as unreadable, and its text is quoted in
    // the message.
    return GrammarWarning{WarningKind::UnreadableAsset, at,
                          "asset " + searched + name + " cannot be read (" + problem
                              + "): the shape is drawn as its plain box"};
}

void printWarnings(const std::string& file, const std::vector<GrammarWarning>& warnings,
                   const std::vector<std::string>& lines)
{
    for (const GrammarWarning& w : warnings) {
        printLocated(file, w.at, "warning: " + w.message, lines);
        // The hint, when there is one, prints on its own line right after its warning.
        if (!w.hint.empty())
            std::printf("%s\n", w.hint.c_str());
    }
}

int checkGrammarFile(const std::string& path, const CheckOptions& options)
{
    const UninstalledGrammar file(path);
    // An unreadable file returns 2, apart from 1 for "has warnings" and 0 for "clean".
    if (!file.read)
        return 2;
    const std::vector<GrammarWarning> warnings = checkGrammar(*file.grammar, options, file.strays);
    printWarnings(path, warnings, file.lines);
    // The lots note is optional. It prints at its position when it has a line, otherwise as a
    // plain line under the file name. It never counts as a warning.
    if (options.lotsNote) {
        const CheckNote note = options.lotsNote(*file.grammar);
        if (note.at.line > 0)
            printLocated(path, note.at, "note: " + note.message, file.lines);
        else
            std::printf("%s: %s\n", path.c_str(), note.message.c_str());
    }
    std::printf("%s: %s\n", path.c_str(),
                warnings.empty() ? "no warnings" : plural(static_cast<long>(warnings.size()), "warning", "warnings").c_str());
    // Only warnings decide the result: notes and hints leave it 0.
    return warnings.empty() ? 0 : 1;
}
