/*
 * Turns argv into one CommandLine value. parseCommandLine looks only at the first argument: if it
 * names a row of SUBCOMMANDS, the rest goes to that subcommand's parser; otherwise parseWindow
 * splits the arguments between the toolkit and CLI11. Each subcommand parser builds a CLI11 App
 * bound to fields of its options struct and runs it through parseArguments. It then reads the
 * values kept as text (numbers, sizes, grids, shards) and checks how they combine, in a fixed
 * order. Every number goes through parseWhole, directly or through NumberText, and help, version
 * and usage errors are printed here and come back as Command::Exit, so the caller only has to exit
 * with exitStatus.
 */
#include "app/command_line.h"

#include "export/scene_writer.h"
#include "export/tileset.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

// Written out by hand because parseWindow removes CLI11's own help flag; it is printed as it
// stands on --help, so its option list has to change along with the options parseWindow adds.
const char WINDOW_USAGE[] =
    "Usage: marrowick [--seed N] [--watch] [GRAMMAR] [--gallery WxH] [--weka JAR] [--threads N]\n"
    "                 [--lots FILE] [toolkit options]\n"
    "       marrowick generate [options] GRAMMAR   (see marrowick generate --help)\n"
    "       marrowick check [--sites] GRAMMAR      (see marrowick check --help)\n"
    "       marrowick learn [-o RULES] out.arff    (see marrowick learn --help)\n"
    "       marrowick tileset DIR                  (see marrowick tileset --help)\n"
    "       marrowick serve [--port N] DIR         (see marrowick serve --help)\n"
    "Grows 3-D buildings from a shape grammar and shows them in a window.\n"
    "\n"
    "Options:\n"
    "  --seed N     seed the random generator with N (0 to 4294967295) instead of the time\n"
    "  --watch      reload the grammar whenever its file is saved and generate again\n"
    "               (Tools > Reload on Save)\n"
    "  --gallery WxH  buildings of a gallery (key a), W along x and H along z (default 3x3)\n"
    "  --weka JAR   the Weka jar that Tools > Learn Rules runs (default: $MARROWICK_WEKA,\n"
    "               else /usr/share/java/weka.jar)\n"
    "  --threads N  derive a city's lots (key c) on N threads, 1 to 256 (default: the\n"
    "               machine's cores)\n"
    "  --lots FILE  key c makes the city on the building outlines of FILE (GeoJSON, .osm,\n"
    "               .osm.pbf; docs/footprints.md) instead of the 6 by 6 grid\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "  GRAMMAR      grammar file loaded at start-up, as File > Load Grammar does\n"
    "Other options starting with '-' (such as -display HOST:0) go to the toolkit.\n"
    "\n"
    "Keys on the view:\n"
    "  space   generate a building          c       generate a city of 6 by 6 lots\n"
    "  1 2 l   toggle textures, lights, outlines\n"
    "  r       reset the view               z       hold and move the mouse to zoom\n"
    "  n + -   start out.arff, add the shown building as good, as bad\n"
    "  a       a gallery of buildings: click the ones you like\n"
    "  b       label the gallery: liked ones good, the others bad, into out.arff\n"
    "  5       build the graphics-card shader\n"
    "  s g     building, city on the graphics card\n"
    "  8 9     benchmark the processor, the graphics card\n"
    "  q       reload the grammar\n"
    "  Ctrl+L  load a grammar   Ctrl+R  load learned rules   Ctrl+J  learn rules from out.arff\n"
    "  Ctrl+E  export           Ctrl+Q  quit\n"
    "Drag with the left button to turn the view.\n";

// Toolkit options that take a value (FOX 1.6's FXApp::init reads these
// three), so the value is not taken for a grammar.
const char* const TOOLKIT_VALUE_OPTIONS[] = {"-display", "-tracelevel", "-maxcolors"};

// The status for bad usage, the 2 that usageError returns and that every subcommand's footer
// names; help and version exit with 0 through exitWith(0).
constexpr int USAGE_ERROR = 2;

// True only for an exact match with one of the three names. parseWindow then also passes the next
// argument to the toolkit, so in "-display host:0 city.grm" the grammar is city.grm and not
// host:0.
bool isToolkitValueOption(const char* arg)
{
    for (const char* option : TOOLKIT_VALUE_OPTIONS)
        if (std::strcmp(arg, option) == 0)
            return true;
    return false;
}

// Our options whose value may start with '-': "--seed -1" is a bad seed,
// not a toolkit option.
bool isNumberOption(const char* arg)
{
    // parseWindow tests this before its one-dash test, so the argument after --seed or --threads
    // always goes to CLI11 and NumberText reports it, even when it begins with '-'.
    return std::strcmp(arg, "--seed") == 0 || std::strcmp(arg, "--threads") == 0;
}

// A CommandLine that only asks the caller to exit with status; its option structs keep their
// defaults.
CommandLine exitWith(int status)
{
    CommandLine line;
    line.command = Command::Exit;
    line.exitStatus = status;
    return line;
}

// One line on standard error for any usage error CLI11 finds.
CommandLine usageError(const CLI::ParseError& error)
{
    std::fprintf(stderr, "marrowick: %s (try --help)\n", error.what());
    return exitWith(USAGE_ERROR);
}

// One line for a value an option refuses: what it needs, and what it got.
void refuse(const char* option, const std::string& needs, const std::string& text)
{
    // For example refuse("--size", "WxH, both from 1 to 8192", "12") prints "marrowick: --size
    // needs WxH, both from 1 to 8192, not '12'".
    std::fprintf(stderr, "marrowick: %s needs %s, not '%s'\n", option, needs.c_str(), text.c_str());
}

// --- Numbers ----------------------------------------------------------
// Every number on the command line is read by parseWhole: decimal digits
// only (no sign, no spaces; leading zeros allowed), within the option's range.

// Largest side of a --picture, within Mesa's largest pbuffer.
constexpr int MAX_PICTURE_SIDE = 8192;

// Buildings per side of a gallery: each must stay large enough to click.
constexpr int MAX_GALLERY_SIDE = 20;

// Lots per side of a --grid: a city of 10^10 lots is more than any run makes.
constexpr int MAX_GRID_SIDE = 100000;

// Shards of a city: more than any cluster runs.
constexpr long MAX_SHARDS = 1000000000;

// Parses into unsigned long long and compares with the range before narrowing, so the cast to
// Number keeps every bit. With range 1 to 20: "007" gives 7. "-1" and "+1" fail because from_chars
// takes no sign for an unsigned type. "12a" fails because parsing stops before the end. A number
// past unsigned long long fails with result_out_of_range.
template <typename Number>
bool parseWhole(std::string_view text, Number min, Number max, Number& value)
{
    // min must not be negative, because it is compared after conversion to unsigned long long;
    // every range in this file starts at 0 or 1.
    static_assert(std::is_integral_v<Number>);
    // An empty text is refused at once, so an option given without a value never reads as 0.
    if (text.empty())
        return false;
    unsigned long long parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (error != std::errc() || stop != end || parsed < static_cast<unsigned long long>(min) ||
        parsed > static_cast<unsigned long long>(max))
        return false;
    value = static_cast<Number>(parsed);
    return true;
}

// "A?B" with ? the first of `separators` in the text, A and B whole numbers
// from min to max.
template <typename Number>
bool parsePair(std::string_view text, const char* separators, Number min, Number max, Number& first, Number& second)
{
    // Only the first separator splits the text. Anything after it stays in B and makes parseWhole
    // fail, so "3x4x5" is refused, and "x4" fails on its empty A.
    const std::size_t at = text.find_first_of(separators);
    return at != std::string_view::npos && parseWhole(text.substr(0, at), min, max, first) &&
           parseWhole(text.substr(at + 1), min, max, second);
}

// "WxH" (or "WXH") with both sides from 1 to max.
bool parseSize(std::string_view text, int max, int& width, int& height)
{
    // Either case of x splits, so "1920X1080" gives 1920 and 1080; "0x5" fails because both sides
    // start at 1.
    return parsePair(text, "xX", 1, max, width, height);
}

// "W" or "WxH", each from 1 to MAX_GRID_SIDE.
bool parseGrid(std::string_view text, int& width, int& height)
{
    // Only a lowercase x marks two sides here. "10" gives a 10 by 10 grid, while "10X5" falls to
    // the single-number branch and is refused.
    if (text.find('x') != std::string_view::npos)
        return parsePair(text, "x", 1, MAX_GRID_SIDE, width, height);
    if (!parseWhole(text, 1, MAX_GRID_SIDE, width))
        return false;
    height = width;
    return true;
}

// "K/N" with 0 <= K < N <= MAX_SHARDS.
bool parseShard(std::string_view text, ShardOption& shard)
{
    long k = 0, n = 0;
    // N may parse as 0, but K >= 0 together with K < N leaves N at least 1. "2/4" gives index 2 of
    // 4 shards, while "4/4" and "0/0" are refused.
    if (!parsePair(text, "/", 0L, MAX_SHARDS, k, n) || k >= n)
        return false;
    // given is set only after both numbers pass, so a refused shard leaves ShardOption as not
    // given.
    shard.given = true;
    shard.index = k;
    shard.count = n;
    return true;
}

// "--NAME N" with N a whole number from min to max: taken as text and
// checked here, so that every bad value gets the same one-line message.
// Without a value it reads as empty.
class NumberText {
public:
    // min and max are unsigned long so that --seed can reach UINT_MAX. read narrows to the
    // caller's type, which must hold the whole range (UINT_MAX in unsigned, 65535 in int).
    NumberText(const char* name, unsigned long min, unsigned long max, const char* description)
        : name(name), min(min), max(max), description(description)
    {
    }

    // Neither copied nor moved, because addTo hands CLI11 the address of text; a copy made after
    // addTo would be a second object that CLI11 never fills. seedText and threadsText still return
    // by value through guaranteed copy elision.
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    // expected(0, 1) lets the option stand without a value, as when --seed is the last argument.
    // text then stays empty, and read prints this file's own "needs" line rather than CLI11's
    // message.
    void addTo(CLI::App& app) { option = app.add_option(name, text, description)->type_name("N")->expected(0, 1); }

    // Valid only after addTo, because option is null until then.
    bool given() const { return option->count() > 0; }

    // Sets value when the option is given; false after printing why its
    // value is refused.
    template <typename Number>
    bool read(Number& value) const
    {
        // An absent option leaves value at its default and succeeds, so callers can chain several
        // reads with &&.
        if (!given())
            return true;
        unsigned long parsed = 0;
        // Parsed as unsigned long within min to max before narrowing, so the cast to Number cannot
        // wrap.
        if (parseWhole(text, min, max, parsed)) {
            value = static_cast<Number>(parsed);
            return true;
        }
        const std::string needs = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        // The two forms differ only in the tail. With no value: "marrowick: --seed needs a whole
        // number from 0 to 4294967295". With "abc" the same line ends in ", not 'abc'".
        if (text.empty())
            std::fprintf(stderr, "marrowick: %s needs %s\n", name, needs.c_str());
        else
            refuse(name, needs, text);
        return false;
    }

private:
    const char* name;
    unsigned long min, max;
    const char* description;
    // The raw value CLI11 writes into through the address given in addTo; read parses it.
    std::string text;
    // Set by addTo; given() counts it to tell an absent option from one given with no value.
    CLI::Option* option = nullptr;
};

NumberText seedText()
{
    // The range 0 to UINT_MAX matches the unsigned value of SeedOption, so every accepted seed
    // fits.
    return {"--seed", 0, UINT_MAX, "seed the random generator with N (0 to 4294967295) instead of the time"};
}

NumberText threadsText(const char* description)
{
    // Shared by the window, generate and tileset, which differ only in the description; the range
    // is 1 to MAX_THREADS, and read narrows the value to int.
    return {"--threads", 1, MAX_THREADS, description};
}

// False after printing why --seed is refused.
bool readSeed(const NumberText& text, SeedOption& seed)
{
    // given is recorded before the value is read. readLots later tests seed.given for --shard, so
    // readSeed has to run before it.
    seed.given = text.given();
    return text.read(seed.value);
}

// --- Subcommands --------------------------------------------------------

bool endsWithPng(const std::string& path)
{
    // Compares the last four characters, ignoring case: "city.PNG" and ".png" pass, while "png"
    // and "a.jpg" do not. Converting through unsigned char keeps tolower defined for bytes above
    // 127.
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png";
}

// CLI11 puts "Needs: --picture" into the option column, where it pushes the
// description onto a line of its own; the descriptions say it in words.
class HelpFormatter : public CLI::Formatter {
public:
    // Cuts the option column at " Needs:" and keeps what comes before it; a column without that
    // text comes back unchanged.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        std::string opts = CLI::Formatter::make_option_opts(option);
        const std::size_t needs = opts.find(" Needs:");
        return needs == std::string::npos ? opts : opts.substr(0, needs);
    }
};

// Parses a subcommand's arguments into what `app` binds. False when the
// command line ends here: after --help (status 0) or a usage error (status 2),
// with `exit` set accordingly.
bool parseArguments(CLI::App& app, std::vector<std::string> args, CommandLine& exit)
{
    // Set on each App here, so the help of every subcommand uses the trimmed option column.
    app.formatter(std::make_shared<HelpFormatter>());
    try {
        std::reverse(args.begin(), args.end());  // CLI11 takes the vector last argument first
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        exit = exitWith(0);
        return false;
    } catch (const CLI::ParseError& error) {
        exit = usageError(error);
        return false;
    }
    return true;
}

// generate's options that are read as given and checked after the parse.
struct GenerateArguments {
    // The member initialisers build the NumberTexts in place, which their deleted copy allows. The
    // whole struct must stay where addGenerateOptions bound it until the reads after the parse are
    // done.
    NumberText seed = seedText();
    NumberText threads = threadsText("derive the lots and write the files on N threads, 1 to 256 (default:\n"
                                     "the machine's cores)");
    std::string size;  // --size WxH
    // The Option pointers are null until addPictureOptions and addGridOptions set them.
    // readPicture and readLots dereference them, so the add functions must run first.
    CLI::Option* sizeOption = nullptr;
    // Negative flags; readPicture turns them into the positive toggles of PictureOptions.
    bool noTextures = false, noLights = false, noLines = false;
    std::string grid;  // --grid W[xH]
    CLI::Option* gridOption = nullptr;
    std::string shard;  // --shard K/N
    CLI::Option* shardOption = nullptr;
    CLI::Option* lotsOption = nullptr;
};

// --picture and what changes the picture; these need --picture.
void addPictureOptions(CLI::App& app, PictureOptions& picture, GenerateArguments& given)
{
    // Each option below carries needs(pictureOption), so CLI11 refuses it without --picture and
    // the run ends as a usage error with status 2.
    CLI::Option* pictureOption =
        app.add_option("--picture", picture.path,
                       "also draw the result as the window shows it at start-up (same camera,\n"
                       "light, textures and red outlines) into FILE.png; needs no display")
            ->type_name("FILE.png");
    given.sizeOption = app.add_option("--size", given.size, "with --picture: its size in pixels (default 800x600)")
                           ->type_name("WxH")
                           ->needs(pictureOption);
    app.add_flag("--no-textures", given.noTextures, "with --picture: draw it without textures")->needs(pictureOption);
    app.add_flag("--no-lights", given.noLights, "with --picture: draw it without lighting")->needs(pictureOption);
    app.add_flag("--no-lines", given.noLines, "with --picture: draw it without the red outlines")
        ->needs(pictureOption);
    app.add_flag("--glow", picture.glow, "with --picture: draw it with the glow")->needs(pictureOption);
}

// A city of any size, made whole or in shards.
void addGridOptions(CLI::App& app, GenerateOptions& options, GenerateArguments& given)
{
    // The grid and shard values are kept as text and parsed in readLots, so a refusal names the
    // whole allowed form and not CLI11's type.
    given.gridOption =
        app.add_option("--grid", given.grid,
                       "a city of W by H lots (W by W without xH), 35 units apart, lot (0, 0) where\n"
                       "the 6 by 6 city has it")
            ->type_name("W[xH]");
    given.shardOption =
        app.add_option("--shard", given.shard,
                       "make only the lots whose row-major index i (i * H + j for lot (i, j))\n"
                       "has i mod N = K, 0 <= K < N: the N shards of one --seed make the whole\n"
                       "city, each lot exactly as a run of the whole city makes it; to\n"
                       "DIR/tileset.json, the lots of the leaf tiles T with T mod N = K")
            ->type_name("K/N");
    // Bound straight to options.lots. readLots uses both its count, for the conflicts, and its
    // emptiness, to decide whether there is a city.
    given.lotsOption =
        app.add_option("--lots", options.lots,
                       "a city on the building outlines of FILE instead of the grid: GeoJSON\n"
                       "polygons, or OpenStreetMap buildings (.osm, .osm.pbf); lot i is the i-th\n"
                       "feature of the file (docs/footprints.md)")
            ->type_name("FILE");
    app.add_flag("--digests", options.digests,
                 "print a line per lot: its indices (a footprint's number), component count\n"
                 "and a digest of its components, to compare runs lot by lot");
}

// Every option of generate, in the order --help lists them.
void addGenerateOptions(CLI::App& app, GenerateOptions& options, GenerateArguments& given)
{
    // Help becomes --help only, with this description, so it is listed first among the options in
    // --help.
    app.set_help_flag("--help", "print this help and exit");
    given.seed.addTo(app);
    app.add_flag("--city", options.city, "the city of 6 by 6 lots of key 'c' instead of one building");
    app.add_option("-o,--output", options.output,
                   "write the result to FILE, in the format of its extension: .glb (binary glTF),\n"
                   ".gltf (glTF, its .bin and .png files beside it) or .obj (its .mtl and\n"
                   "texture images beside it); files that exist are replaced. A city to\n"
                   "DIR/tileset.json is written as 3D Tiles, its tiles in DIR/tiles/ and\n"
                   "DIR/textures/; with --shard, each shard writes the leaves of its tiles\n"
                   "and marrowick tileset DIR the rest")
        ->type_name("FILE");
    app.add_flag("--compress", options.compress,
                 "with a .glb, .gltf or tileset output: quantize the geometry and compress it with\n"
                 "meshoptimizer (EXT_meshopt_compression, KHR_mesh_quantization), several\n"
                 "times smaller; readers must support both extensions");
    addPictureOptions(app, options.picture, given);
    app.add_option("--rules", options.rules,
                   "apply learned decision rules from FILE (the rule learner's listing or a\n"
                   "rule file such as temp.txt), as the window does with the rules on")
        ->type_name("FILE");
    app.add_flag("--stats", options.stats,
                 "then print which rules fired, as Tools > Rule Statistics does in the window");
    addGridOptions(app, options, given);
    given.threads.addTo(app);
    // required() turns a missing grammar into a usage error, and the empty type_name keeps help
    // from printing a type beside it.
    app.add_option("GRAMMAR", options.grammar, "the grammar file")->required()->type_name("");
    app.footer("Exit status: 0 done; 1 the grammar, the rules or the --lots file cannot be loaded,\n"
               "or a file cannot be written; 2 bad usage; 3 done, but outlines of the --lots file\n"
               "were skipped.");
}

// The files' names name formats we write. False after printing why not.
bool checkFileNames(const GenerateOptions& options)
{
    // An output whose extension names no format is still accepted when it is a tileset path;
    // readLots then requires that a city be made.
    if (!options.output.empty() && exportFormatOf(options.output) == ExportFormat::Unknown &&
        !isTilesetPath(options.output)) {
        std::fprintf(stderr, "marrowick: %s\n", unknownFormatMessage(options.output).c_str());
        return false;
    }
    // --compress is refused unless the output's format is compressible or the output is a tileset
    // path.
    if (options.compress && !compressible(exportFormatOf(options.output)) && !isTilesetPath(options.output)) {
        std::fprintf(stderr, "marrowick: --compress compresses glTF: give -o FILE.glb, FILE.gltf or "
                             "DIR/tileset.json\n");
        return false;
    }
    const std::string& picture = options.picture.path;
    // Only the extension is checked here, ignoring case.
    if (!picture.empty() && !endsWithPng(picture)) {
        std::fprintf(stderr, "marrowick: --picture writes PNG: '%s' does not end in .png\n", picture.c_str());
        return false;
    }
    return true;
}

// The picture's size and toggles. False after printing why the size is refused.
bool readPicture(const GenerateArguments& given, PictureOptions& picture)
{
    // --size is parsed only when given, so the 800x600 of PictureOptions stays otherwise. A
    // refusal makes the run exit, so a half-set size is never used.
    if (given.sizeOption->count() > 0 && !parseSize(given.size, MAX_PICTURE_SIDE, picture.width, picture.height)) {
        refuse("--size", "WxH, both from 1 to " + std::to_string(MAX_PICTURE_SIDE), given.size);
        return false;
    }
    picture.textures = !given.noTextures;
    picture.lights = !given.noLights;
    picture.lines = !given.noLines;
    return true;
}

// The lots to make: one building, the 6 by 6 city, a grid, or a shard of
// either city. False after printing why the options do not name one.
bool readLots(const GenerateArguments& given, GenerateOptions& options)
{
    const bool grid = given.gridOption->count() > 0;
    // Either would set the city's size, and neither should quietly win.
    if (options.city && grid) {
        std::fprintf(stderr, "marrowick: --city is the 6 by 6 city and --grid a city of its own size: "
                             "give one of them\n");
        return false;
    }
    // --city with --grid was already refused above, so at most one of them is present here, and
    // the message names that one.
    if (given.lotsOption->count() > 0 && (options.city || grid)) {
        std::fprintf(stderr, "marrowick: --lots makes a city on the outlines of its file and --%s a grid: "
                             "give one of them\n", grid ? "grid" : "city");
        return false;
    }
    // Parsed only when --grid is given; otherwise the 6 by 6 defaults of GenerateOptions stay.
    if (grid && !parseGrid(given.grid, options.gridWidth, options.gridHeight)) {
        refuse("--grid", "W or WxH, whole numbers from 1 to " + std::to_string(MAX_GRID_SIDE), given.grid);
        return false;
    }
    // --shard combines with every city form: the 6 by 6 city, a grid or --lots.
    if (given.shardOption->count() > 0) {
        if (!parseShard(given.shard, options.shard)) {
            refuse("--shard", "K/N, whole numbers with 0 <= K < N", given.shard);
            return false;
        }
        // With seeds from the clock the shards would make parts of different cities.
        if (!options.seed.given) {
            std::fprintf(stderr, "marrowick: --shard needs --seed, the same for every shard\n");
            return false;
        }
    }
    // From here on, city means any city. For example, --shard 1/3 on its own sets city and keeps
    // gridWidth and gridHeight at 6, so it makes a third of the 6 by 6 city; --lots on its own
    // makes a city on its file.
    options.city = options.city || grid || options.shard.given || !options.lots.empty();
    // Checked after city is settled, so --grid, --shard or --lots each count as asking for the
    // city a tileset needs.
    if (isTilesetPath(options.output) && !options.city) {
        std::fprintf(stderr, "marrowick: a tileset is made of a city: give --city, --grid or --lots\n");
        return false;
    }
    return true;
}

// The App lives on the stack, bound to line.generate and to given; both outlive the parse and the
// reads that follow.
CommandLine parseGenerate(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Generate;
    GenerateOptions& options = line.generate;

    CLI::App app("Generates one building, or a city with --city, without a window, exactly as\n"
                 "the window does with the same --seed and space (or 'c') as its first command.",
                 "marrowick generate");
    GenerateArguments given;
    addGenerateOptions(app, options, given);
    CommandLine exit;
    // Help and CLI11's usage errors return here. The reads after it run in a fixed order, and
    // readSeed has to come before readLots, which tests seed.given.
    if (!parseArguments(app, std::move(args), exit))
        return exit;
    // In this order, so that of several mistakes the same one is named.
    if (!readSeed(given.seed, options.seed) || !given.threads.read(options.threads) || !checkFileNames(options) ||
        !readPicture(given, options.picture) || !readLots(given, options))
        return exitWith(USAGE_ERROR);
    return line;
}

// Needs no reads after the parse: --sites is a flag and GRAMMAR is required, so CLI11 alone
// settles everything.
CommandLine parseCheck(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Check;
    CheckCommandOptions& options = line.check;

    CLI::App app("Checks a grammar for mistakes that load without an error: missing or unreadable\n"
                 "textures, rules that never apply, symbols drawn as plain boxes, probabilities that\n"
                 "do not sum to 1, random choices beyond the learning slots, operations with the\n"
                 "wrong parameters. Each warning gives FILE:LINE:COLUMN, the line and a caret.\n"
                 "Textures are looked for in textures/ under the working folder.",
                 "marrowick check");
    app.set_help_flag("--help", "print this help and exit");
    app.add_flag("--sites", options.sites,
                 "instead, list the grammar's random choices, one line per attribute of the\n"
                 "rule learner: \"att0: FILE:LINE:COLUMN rand(8, 22)\"");
    app.add_option("GRAMMAR", options.grammar, "the grammar file")->required()->type_name("");
    app.footer("Exit status: 0 no warnings (with --sites: listed); 1 warnings; 2 the grammar does not\n"
               "load, or bad usage.");

    CommandLine exit;
    if (!parseArguments(app, std::move(args), exit))
        return exit;
    return line;
}

// An empty jar or output is passed on as it is. LearnCommandOptions gives them as "the default
// jar" and "standard output".
CommandLine parseLearn(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Learn;
    LearnCommandOptions& options = line.learn;

    CLI::App app("Runs the rule learner (JRip) on a learning file such as out.arff, without a\n"
                 "window, and writes the rules it prints; the window's File > Load Rules and\n"
                 "`generate --rules` read them.",
                 "marrowick learn");
    app.set_help_flag("--help", "print this help and exit");
    app.add_option("--weka", options.jar,
                   "the Weka jar to run (default: $MARROWICK_WEKA, else /usr/share/java/weka.jar)")
        ->type_name("JAR");
    app.add_option("-o,--output", options.output, "write the listing to RULES instead of standard output")
        ->type_name("RULES");
    app.add_option("ARFF", options.data, "the learning file")->required()->type_name("");
    app.footer("Exit status: 0 done; 1 the learner cannot run or fails, or RULES cannot be written;\n"
               "2 bad usage.");

    CommandLine exit;
    if (!parseArguments(app, std::move(args), exit))
        return exit;
    return line;
}

CommandLine parseTileset(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Tileset;
    TilesetCommandOptions& options = line.tileset;

    CLI::App app("Makes DIR/tileset.json and the parent tiles of a city written in shards\n"
                 "(marrowick generate --shard K/N -o DIR/tileset.json), once every shard has\n"
                 "written its leaves: the same files, byte for byte, as one run of the whole city.",
                 "marrowick tileset");
    app.set_help_flag("--help", "print this help and exit");
    NumberText threads = threadsText("make the parents' meshes on N threads, 1 to 256 (default: the\n"
                                     "machine's cores)");
    threads.addTo(app);
    app.add_option("DIR", options.folder, "the folder the shards wrote to")->required()->type_name("");
    app.footer("Exit status: 0 done; 1 a shard's leaves are missing, or a file cannot be read or\n"
               "written; 2 bad usage.");

    CommandLine exit;
    if (!parseArguments(app, std::move(args), exit))
        return exit;
    // Read after the parse because NumberText only holds text until then; an absent --threads
    // keeps machineThreads().
    if (!threads.read(options.threads))
        return exitWith(USAGE_ERROR);
    // A trailing '/' is added so that file names can be joined straight onto the folder: "city"
    // becomes "city/", and "city/" stays as it is.
    if (options.folder.empty() || options.folder.back() != '/')
        options.folder += '/';
    return line;
}

CommandLine parseServe(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Serve;
    ServeCommandOptions& options = line.serve;

    CLI::App app("Serves a city written as 3D Tiles (DIR/tileset.json) or one .glb, with a viewer\n"
                 "page, to a browser on this machine only: open the address it prints. Ctrl+C\n"
                 "stops it.",
                 "marrowick serve");
    app.set_help_flag("--help", "print this help and exit");
    // The range includes 0, which is passed on as "any free port"; read narrows the value into the
    // int port.
    NumberText port{"--port", 0, 65535,
                    "listen on port N of 127.0.0.1 (default 8080; 0 for any free port,\n"
                    "which the line \"Serving ...\" names)"};
    port.addTo(app);
    app.add_option("DIR", options.path,
                   "a folder holding tileset.json (or a single .glb), or the\n"
                   "tileset.json or .glb file itself; nothing outside its folder is served")
        ->required()
        ->type_name("");
    app.footer("Exit status: 0 stopped by Ctrl+C or SIGTERM; 1 DIR holds nothing to show, the viewer\n"
               "is not built, or the port cannot be listened on; 2 bad usage.");

    CommandLine exit;
    if (!parseArguments(app, std::move(args), exit))
        return exit;
    // An absent --port leaves DEFAULT_SERVE_PORT from ServeCommandOptions.
    if (!port.read(options.port))
        return exitWith(USAGE_ERROR);
    return line;
}

// A row of the dispatch table: a name that must equal argv[1] exactly, and the parser that gets
// the arguments after it.
struct Subcommand {
    const char* name;
    CommandLine (*parse)(std::vector<std::string> args);  // the arguments after the name
};

// Searched in order by parseCommandLine. A new name here also stops a grammar file of that name
// from being the window's first argument, unless "--" comes before it.
const Subcommand SUBCOMMANDS[] = {
    {"generate", parseGenerate},
    {"check", parseCheck},
    {"learn", parseLearn},
    {"tileset", parseTileset},
    {"serve", parseServe},
};

// --- The window ---------------------------------------------------------

// Options with one dash (and the values of those that take one) belong to
// the toolkit, which parses them itself; CLI11 sees the rest. An argument
// after "--" is never the toolkit's, nor the value of --seed or --threads.
CommandLine parseWindow(int argc, char** argv)
{
    CommandLine line;
    line.command = Command::Window;
    WindowOptions& options = line.window;

    // argv[0] leads toolkitArgs and a null ends it, the argc/argv form the toolkit reads. The
    // entries point into argv and are not copies.
    options.toolkitArgs.push_back(argv[0]);
    std::vector<std::string> ours;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // The "--" itself still goes to ours below, where CLI11 reads every later argument as
        // positional.
        if (!optionsEnded && std::strcmp(arg, "--") == 0)
            optionsEnded = true;
        // Example: "--seed -1 -display host:0 city.grm" sends --seed and -1 to ours, -display and
        // host:0 to the toolkit, and city.grm to ours; NumberText later refuses -1. A --seed at
        // the very end has no value to take and goes to ours alone.
        if (!optionsEnded && isNumberOption(arg) && i + 1 < argc) {
            ours.push_back(arg);
            ours.push_back(argv[++i]);
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '-' && arg[1] != '\0') {
            options.toolkitArgs.push_back(argv[i]);
            if (isToolkitValueOption(arg) && i + 1 < argc)
                options.toolkitArgs.push_back(argv[++i]);
        } else {
            ours.push_back(arg);
        }
    }
    options.toolkitArgs.push_back(nullptr);

    CLI::App app("", "marrowick");
    // Called with no arguments, this removes CLI11's help flag, so --help becomes a plain flag and
    // WINDOW_USAGE is printed instead of CLI11's generated help.
    app.set_help_flag();
    bool help = false, version = false;
    app.add_flag("--help", help);
    app.add_flag("--version", version);
    app.add_flag("--watch", options.watch);
    std::string galleryText;
    // Kept as text and parsed only after help and version, so --help still prints even beside a
    // bad --gallery.
    CLI::Option* galleryOption = app.add_option("--gallery", galleryText);
    app.add_option("--weka", options.weka);
    app.add_option("--lots", options.lots);
    NumberText seed = seedText();
    seed.addTo(app);
    NumberText threads = threadsText("");
    threads.addTo(app);
    CLI::Option* grammar = app.add_option("GRAMMAR", options.grammar);

    try {
        // Reversed as in parseArguments, because CLI11 takes the vector from the back.
        std::reverse(ours.begin(), ours.end());
        app.parse(ours);
    } catch (const CLI::ParseError& error) {
        return usageError(error);
    }
    // Help and version are handled before any value is read, so a bad --seed next to --help still
    // prints the help and exits with 0.
    if (help) {
        std::fputs(WINDOW_USAGE, stdout);
        return exitWith(0);
    }
    if (version) {
        std::printf("Marrowick %s\n", MARROWICK_VERSION);
        return exitWith(0);
    }
    if (!readSeed(seed, options.seed) || !threads.read(options.threads))
        return exitWith(USAGE_ERROR);
    // Parsed only when given; otherwise the 3x3 defaults of WindowOptions stay.
    if (galleryOption->count() > 0 &&
        !parseSize(galleryText, MAX_GALLERY_SIDE, options.galleryWidth, options.galleryHeight)) {
        refuse("--gallery", "WxH, both from 1 to " + std::to_string(MAX_GALLERY_SIDE), galleryText);
        return exitWith(USAGE_ERROR);
    }
    // The positional is optional for the window, and grammarGiven tells the caller whether grammar
    // holds a file to load.
    options.grammarGiven = grammar->count() > 0;
    return line;
}

}  // namespace

// Only argv[1] can pick a subcommand, so "marrowick --seed 5 generate" starts the window with a
// grammar file named generate.
CommandLine parseCommandLine(int argc, char** argv)
{
    if (argc > 1)
        for (const Subcommand& subcommand : SUBCOMMANDS)
            if (std::strcmp(argv[1], subcommand.name) == 0)
                return subcommand.parse(std::vector<std::string>(argv + 2, argv + argc));
    return parseWindow(argc, argv);
}
