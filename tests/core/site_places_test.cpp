// Attribute sites found again in the grammar: each quoted with its place,
// and keyed by its place in the grammar's structure, so that an edit
// elsewhere in the file keeps the keys and an edit of the site changes its.
#include "grammar/diagnostics.h"
#include "grammar/loader.h"
#include "grammar/site_places.h"

#include "engine_fixtures.h"

#include <memory>

namespace {

// A grammar parsed from text, released when it goes.
struct ParsedText {
    explicit ParsedText(const std::string& text) : lines(sourceLines(text))
    {
        ::testing::internal::CaptureStdout();
        ok = parseGrammarText("town.grammar", text, *grammar);
        ::testing::internal::GetCapturedStdout();
    }
    ~ParsedText()
    {
        for (int i = 0; i < grammar->ruleCount; ++i)
            releaseRule(grammar->rules[i]);
    }
    std::vector<AttributeSite> sites() const { return attributeSites(*grammar, lines); }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        for (const AttributeSite& site : sites())
            keys.push_back(site.key);
        return keys;
    }

    std::unique_ptr<Grammar> grammar = std::make_unique<Grammar>();
    std::vector<std::string> lines;
    bool ok = false;
};

const std::string TOWN = "1: lot -> Size(rand( 8 ,22 ), rand(3, // wide or narrow\n"
                         "      30), 20) { mass }\n"
                         "2: mass : rand < 0.5 -> Comp(sidefaces) { facade }\n"
                         "3: facade -> Texture(brick.bmp) : 0.25 -> Size(rand(rand(1, 2), 4), 1^, 1^) { wall } : 0.75\n"
                         "4: wall -> Texture(wall.bmp)\n"
                         "end\n";

}  // namespace

using SitePlacesTest = EngineTest;

// A call is quoted from its keyword to its closing parenthesis, over lines,
// blanks joined and comments left out; a choice by its probabilities.
TEST_F(SitePlacesTest, QuotesEachSiteWithItsPlace)
{
    attributeCount = 3;  // numbered after another grammar's sites
    const ParsedText town(TOWN);
    ASSERT_TRUE(town.ok);
    std::vector<std::string> places;
    for (const AttributeSite& site : town.sites())
        places.push_back(attributeLine(site.index, {{site.index, sitePlace("town.grammar", site)}}, ""));
    EXPECT_EQ(places, (std::vector<std::string>{
                          "att3: town.grammar:1:16 rand(8,22)",
                          "att4: town.grammar:1:31 rand(3, 30)",
                          "att5: town.grammar:3:11 rand",
                          "att6: town.grammar:4:53 rand(1, 2)",
                          "att7: town.grammar:4:48 rand(rand(1, 2), 4)",
                          "att8: town.grammar:4:4 choice of facade (0.25, 0.75)",
                      }));
    EXPECT_EQ(attributeCount, 9);
    EXPECT_EQ(attributeLine(9, {}, "not a random choice"), "att9: not a random choice");
}

// What keeps a site's key and what changes it.
TEST_F(SitePlacesTest, KeysFollowTheStructureNotTheLines)
{
    const std::vector<std::string> town = ParsedText(TOWN).keys();
    auto edited = [](const std::string& from, const std::string& to) {
        std::string text = TOWN;
        text.replace(text.find(from), from.size(), to);
        return ParsedText(text).keys();
    };
    struct Case {
        const char* what;
        std::string from, to;
        std::vector<bool> same;  // per site of TOWN, in index order
    } cases[] = {
        {"another texture", "brick.bmp", "stone.bmp", {true, true, true, true, true, true}},
        {"a rule above", "1: lot", "0: sign -> Texture(sign.bmp)\n1: lot", {true, true, true, true, true, true}},
        {"an action before the call", "-> Size(rand(rand", "-> Texture(x.bmp) Size(rand(rand",
         {true, true, true, true, true, true}},
        {"other blanks", "rand(3, // wide", "rand( 3,// wide", {true, true, true, true, true, true}},
        {"other bounds", "rand(3, //", "rand(4, //", {true, false, true, true, true, true}},
        {"other probabilities", ": 0.25 ->", ": 0.5 ->", {true, true, true, true, true, false}},
        {"the same call in another alternative", "Texture(brick.bmp) : 0.25", "Size(rand(1, 2), 1, 1) : 0.25",
         {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> keys = edited(c.from, c.to);
        for (size_t s = 0; s < town.size(); ++s)
            EXPECT_EQ(std::find(keys.begin(), keys.end(), town[s]) != keys.end(), c.same[s])
                << c.what << ": site " << s << " " << town[s];
    }
}

TEST_F(SitePlacesTest, RenumbersTheSitesItIsGiven)
{
    ParsedText town(TOWN);
    renumberSites(*town.grammar, {{0, 4}, {4, 0}, {5, 9}});
    std::vector<int> indices;
    for (const AttributeSite& site : town.sites())
        indices.push_back(site.index);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 9}));
    EXPECT_EQ(town.sites()[0].text, "rand(rand(1, 2), 4)");
    EXPECT_EQ(town.sites()[4].text, "rand(8,22)");
}
