// Process entry: the command line, then the window or a subcommand.
#include "app/authoring.h"
#include "app/command_line.h"
#include "app/generate.h"
#include "app/main_window.h"
#include "app/serve.h"

#include "base/memory_reuse.h"
#include "session/commands.h"
#include "session/console.h"
#include "session/gallery.h"
#include "engine/engine_state.h"

#include <optional>

namespace {

// Sets engine, gallery, lots and learner settings from the options before the toolkit starts, then
// runs the event loop until the window closes and returns its status.
int runWindow(WindowOptions& options)
{
    lotThreads = options.threads;
    startEngine(options.seed.given ? std::optional<unsigned>(options.seed.value) : std::nullopt);
    installAuthoringTools();
    gallery.width = options.galleryWidth;
    gallery.height = options.galleryHeight;
    cityLotsFile = options.lots;
    setLearnerJar(options.weka);

    FXApp application("Marrowick", "Quillane");
    int toolkitArgc = static_cast<int>(options.toolkitArgs.size()) - 1;
    application.init(toolkitArgc, options.toolkitArgs.data());
    new MainWindow(&application, options.threads);
    application.create();
    // Opened only after create(), once the window and its GL context exist.
    if (options.grammarGiven)
        openGrammar(options.grammar);
    if (options.watch)
        switchReloadOnSave(true);
    const int status = application.run();
    // A learner child process still running when the loop ends is stopped here.
    stopLearning();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // First, before any command allocates.
    keepFreedMemoryForReuse();
    initConsole();
    CommandLine line = parseCommandLine(argc, argv);
    // Each command returns its own exit status, which becomes the process's.
    switch (line.command) {
    case Command::Window: return runWindow(line.window);
    case Command::Generate: return runGenerate(line.generate);
    case Command::Check: return runCheck(line.check);
    case Command::Learn: return runLearn(line.learn);
    case Command::Tileset: return runTileset(line.tileset);
    case Command::Serve: return runServe(line.serve);
    case Command::Exit: break;
    }
    // Command::Exit runs nothing, and the status the parser chose is returned.
    return line.exitStatus;
}
