#include "grammar/site_places.h"

#include "base/quoted_text.h"
#include "grammar/loader.h"
#include "grammar/walk.h"

#include <cctype>
#include <cstdio>
#include <locale>
#include <sstream>

SitePlaces numberedSitePlaces;

namespace {

// Calls quoted longer than this are cut: a short line of the console per site.
constexpr size_t MAX_QUOTED_CALL = 100;

// The byte of lines[at.line - 1] where column at.column starts (a UTF-8
// continuation byte takes no column), or npos.
size_t byteOfColumn(const std::string& line, int column)
{
    int at = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            continue;
        if (at == column)
            return i;
        ++at;
    }
    return std::string::npos;
}

// The call written from `at` (its keyword) to its closing parenthesis, over
// as many lines as it takes, each run of blanks and line ends one space and
// comments left out. A keyword without parameters is the keyword alone.
std::string writtenCall(const std::vector<std::string>& lines, SourcePos at, const char* keyword)
{
    if (at.line < 1 || at.line > static_cast<int>(lines.size()))
        return keyword;
    size_t line = at.line - 1, i = byteOfColumn(lines[line], at.column);
    if (i == std::string::npos)
        return keyword;
    std::string text;
    int depth = 0;
    bool blank = false;
    while (line < lines.size()) {
        const std::string& source = lines[line];
        for (; i < source.size(); ++i) {
            const char c = source[i];
            if (c == '/' && i + 1 < source.size() && source[i + 1] == '/')
                break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                blank = true;
                continue;
            }
            // After the keyword only "(" continues the call.
            if (depth == 0 && text.size() >= std::char_traits<char>::length(keyword) && c != '(')
                return text;
            if (blank && !text.empty() && text.back() != '(' && c != '(' && c != ')' && c != ',')
                text += ' ';
            blank = false;
            text += c;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return text;
        }
        blank = true;
        ++line;
        i = 0;
    }
    return text;
}

std::string withoutBlanks(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// The grammar's sites in written order, each with the slot of its index.
class SiteVisitor {
public:
    SiteVisitor(Grammar& grammar, const std::vector<std::string>& lines) : grammar(grammar), lines(lines) {}

    template <typename Visit>
    void run(Visit visit)
    {
        std::map<std::string, int> rulesOf;  // rules seen so far by predecessor
        for (int r = 0; r < ruleCountOf(grammar); ++r) {
            GrammarRule& rule = grammar.rules[r];
            if (!rule.actionLists)
                continue;
            const std::string ruleKey =
                std::string(rule.predecessor) + "#" + std::to_string(rulesOf[rule.predecessor]++);
            std::map<std::string, int> seen;  // calls of one text in one part of the rule
            auto call = [&](OperationCall& c, const std::string& part) {
                if (c.ID != OP_RAND)
                    return;
                AttributeSite site{c.attributeIndex, c.at, writtenCall(lines, c.at, c.normal ? "randn" : "rand"), ""};
                const std::string what = part + " " + withoutBlanks(site.text);
                site.key = ruleKey + " " + what + " #" + std::to_string(seen[what]++);
                site.text = quotedText(site.text, MAX_QUOTED_CALL);
                visit(c.attributeIndex, site);
            };
            callsIn(rule.requirement, "if", call);
            ActionListSet& set = *rule.actionLists;
            const int lists = set.listCount < MAX_ALTERNATIVES ? set.listCount : MAX_ALTERNATIVES;
            for (int l = 0; l < lists; ++l)
                for (int a = 0; a < actionCountOf(set.lists[l]); ++a) {
                    Action& action = set.lists[l].actions[a];
                    const std::string part = "alternative " + std::to_string(l);
                    call(action, part);
                    for (int p = 0; p < action.NumParams; ++p)
                        callsIn(action.params[p], part, call);
                    for (std::vector<Expression>& arguments : action.arguments)
                        for (Expression& argument : arguments)
                            callsIn(argument, part, call);
                }
            if (set.lists[0].probability != 0.0f) {
                AttributeSite site{set.attributeIndex, rule.at, "choice of " + std::string(rule.predecessor) + " (" +
                                                                    probabilities(set, lists) + ")", ""};
                site.key = ruleKey + " " + site.text;
                visit(set.attributeIndex, site);
            }
        }
    }

private:
    Grammar& grammar;
    const std::vector<std::string>& lines;

    // Every call inside an expression, nested ones included.
    template <typename Call>
    static void callsIn(Expression& e, const std::string& part, Call call)
    {
        for (int i = 0; i < e.count && i < static_cast<int>(e.tokens.size()); ++i)
            if (OperationCall* c = e.tokens[i].call) {
                call(*c, part);
                for (int p = 0; p < c->NumParams; ++p)
                    callsIn(c->params[p], part, call);
            }
    }

    // The probabilities as written (they are kept summed up).
    static std::string probabilities(const ActionListSet& set, int lists)
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        for (int l = 0; l < lists; ++l)
            out << (l ? ", " : "") << set.lists[l].probability - (l ? set.lists[l - 1].probability : 0.0f);
        return out.str();
    }
};

}  // namespace

std::vector<AttributeSite> attributeSites(const Grammar& grammar, const std::vector<std::string>& lines)
{
    std::map<int, AttributeSite> byIndex;
    // Only read: the visitor hands out the index slots, which this leaves alone.
    SiteVisitor(const_cast<Grammar&>(grammar), lines).run([&](int&, const AttributeSite& site) {
        byIndex.emplace(site.index, site);
    });
    std::vector<AttributeSite> sites;
    for (auto& entry : byIndex)
        sites.push_back(std::move(entry.second));
    return sites;
}

void renumberSites(Grammar& grammar, const std::map<int, int>& renumbered)
{
    const std::vector<std::string> noLines;
    SiteVisitor(grammar, noLines).run([&](int& index, const AttributeSite&) {
        const auto to = renumbered.find(index);
        if (to != renumbered.end())
            index = to->second;
    });
}

int printGrammarSites(const std::string& path)
{
    const UninstalledGrammar file(path);
    if (!file.read)
        return 2;
    const std::vector<AttributeSite> sites = attributeSites(*file.grammar, file.lines);
    for (const AttributeSite& site : sites)
        std::printf("att%d: %s\n", site.index, sitePlace(path, site).c_str());
    if (sites.empty())
        std::printf("%s: no random choices\n", path.c_str());
    return 0;
}

std::string sitePlace(const std::string& file, const AttributeSite& site)
{
    return file + ":" + std::to_string(site.at.line) + ":" + std::to_string(site.at.column) + " " + site.text;
}

std::string attributeLine(int index, const SitePlaces& places, const std::string& unknown)
{
    const auto place = places.find(index);
    return "att" + std::to_string(index) + ": " + (place != places.end() ? place->second : unknown);
}
