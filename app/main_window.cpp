#include "app/main_window.h"
#include "base/clock.h"

#include "app/authoring.h"
#include "session/commands.h"
#include "session/grammar_watch.h"
#include "engine/engine_state.h"
#include "session/learning_export.h"
#include "session/view_state.h"
#include "export/scene_writer.h"
#include "gl/entry_points.h"
#include "gpu/feedback.h"
#include "session/gpu_commands.h"
#include "session/grammar_file.h"
#include "render/scene.h"
#include "session/frame.h"
#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"
#include "rules/rule_learner.h"
#include "session/gallery.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr FXuint FIRST_FRAME_DELAY = 10;  // ms from create() to the first frame
constexpr FXuint FRAME_INTERVAL = 30;     // ms from the start of one frame to the next
constexpr FXuint SHORTEST_PAUSE = 1;      // ms from the end of one frame to the next, at the least
constexpr int CLICK_SLOP = 3;             // pixels the pointer may move between press and release of a click

// Tools > Learn Rules: the run in progress, polled every frame.
LearnerRun learner;
std::string learnerJar = wekaJar();

// Give the button that sent a toggle its other label. The current text
// decides, not the flag: keys '1', '2' and 'l' flip flags without touching the
// buttons, and the next press must still swap the label.
void relabel(FXObject* sender, const char* comparedText, const char* textWhenEqual)
{
    if (!sender || !sender->isMemberOf(FXMETACLASS(FXLabel)))
        return;
    FXLabel* button = static_cast<FXLabel*>(sender);
    button->setText(button->getText() == comparedText ? textWhenEqual : comparedText);
}

// A file dialog titled title, run modally; the chosen file, or empty when cancelled.
FXString askForFile(FXWindow* owner, const char* title)
{
    FXFileDialog dialog(owner, title);
    if (!dialog.execute())
        return FXString();
    return dialog.getFilename();
}

// The Export dialog's file types, and the extension each gives a name typed
// without one.
const char EXPORT_PATTERNS[] = "Binary glTF (*.glb)\nglTF with its files beside it (*.gltf)\n"
                               "OBJ with its MTL and images beside it (*.obj)";
const char* const EXPORT_EXTENSIONS[] = {".glb", ".gltf", ".obj"};

// A file dialog for saving an export; the chosen file, or empty when cancelled.
FXString askForExportFile(FXWindow* owner)
{
    FXFileDialog dialog(owner, "Export");
    dialog.setSelectMode(SELECTFILE_ANY);
    dialog.setPatternList(EXPORT_PATTERNS);
    if (!dialog.execute())
        return FXString();
    FXString file = dialog.getFilename();
    const FXint pattern = dialog.getCurrentPattern();
    if (FXPath::extension(file).empty() && pattern >= 0 && pattern < FXint(ARRAYNUMBER(EXPORT_EXTENSIONS)))
        file += EXPORT_EXTENSIONS[pattern];
    return file;
}

// Whether file may be written: it does not exist yet, or the user agrees to
// lose it. A folder of that name is left for the export to refuse.
bool mayWrite(FXWindow* owner, const FXString& file)
{
    return !FXStat::isFile(file) ||
           FXMessageBox::question(owner, MBOX_YES_NO, "Overwrite File",
                                  "%s already exists.\nOverwrite it?", file.text()) == MBOX_CLICKED_YES;
}

}  // namespace

void openGrammar(const std::string& path)
{
    std::printf("Opening %s\n", path.c_str());
    loadGrammar(path);
}

void exportShown(const std::string& path, int threads)
{
    const ExportResult result = exportScene(buildings, path, threads);
    if (result.written) {
        std::printf("Exported %lu components to %s\n", result.components, path.c_str());
        if (result.notFinite > 0)
            std::printf("%lu components are not finite numbers and were not exported\n",
                        result.notFinite);
    } else
        std::printf("Not exported: %s\n", result.error.c_str());
}

void setLearnerJar(const std::string& jar)
{
    learnerJar = wekaJar(jar);
}

void stopLearning()
{
    learner.stop();
}

// clang-format off
FXDEFMAP(MainWindow) MainWindowMap[] = {
    //________Message_Type_____________ID________________________________Message_Handler_________
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_ABOUT,             MainWindow::onCmdAbout),
    FXMAPFUNC(SEL_PAINT,               MainWindow::ID_CANVAS,            MainWindow::onCanvasPaint),
    FXMAPFUNC(SEL_CONFIGURE,           MainWindow::ID_CANVAS,            MainWindow::onCanvasConfigure),
    FXMAPFUNC(SEL_LEFTBUTTONPRESS,     MainWindow::ID_CANVAS,            MainWindow::onCanvasLeftPress),
    FXMAPFUNC(SEL_LEFTBUTTONRELEASE,   MainWindow::ID_CANVAS,            MainWindow::onCanvasLeftRelease),
    FXMAPFUNC(SEL_MIDDLEBUTTONPRESS,   MainWindow::ID_CANVAS,            MainWindow::onCanvasIgnore),
    FXMAPFUNC(SEL_MIDDLEBUTTONRELEASE, MainWindow::ID_CANVAS,            MainWindow::onCanvasIgnore),
    FXMAPFUNC(SEL_RIGHTBUTTONPRESS,    MainWindow::ID_CANVAS,            MainWindow::onCanvasIgnore),
    FXMAPFUNC(SEL_RIGHTBUTTONRELEASE,  MainWindow::ID_CANVAS,            MainWindow::onCanvasIgnore),
    FXMAPFUNC(SEL_KEYPRESS,            MainWindow::ID_CANVAS,            MainWindow::onCanvasKeyPress),
    FXMAPFUNC(SEL_KEYRELEASE,          MainWindow::ID_CANVAS,            MainWindow::onCanvasKeyRelease),
    FXMAPFUNC(SEL_MOTION,              MainWindow::ID_CANVAS,            MainWindow::onCanvasMotion),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LOAD_GRAMMAR,      MainWindow::onCmdLoadGrammar),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LOAD_RULES,        MainWindow::onCmdLoadRules),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LOAD_LOTS,         MainWindow::onCmdLoadLots),
    FXMAPFUNC(SEL_TIMEOUT,             MainWindow::ID_TIMEOUT,           MainWindow::onTimeout),
    FXMAPFUNC(SEL_CHORE,               MainWindow::ID_FRAME,             MainWindow::onFrame),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_TEXTURES,          MainWindow::onCmdTextures),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LIGHTS,            MainWindow::onCmdLights),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LINES,             MainWindow::onCmdLines),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_GLOW,              MainWindow::onCmdGlow),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_GENERATE_BUILDING, MainWindow::onCmdGenerateBuilding),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_GENERATE_CITY,     MainWindow::onCmdGenerateCity),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_DECISION_RULES,    MainWindow::onCmdDecisionRules),
    FXMAPFUNC(SEL_UPDATE,              MainWindow::ID_DECISION_RULES,    MainWindow::onUpdDecisionRules),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_GENERATE_PROG,     MainWindow::deriveProgressive),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LEARNING,          MainWindow::onCmdLearning),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_EXPORT,            MainWindow::onCmdExport),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_RELOAD_ON_SAVE,    MainWindow::onCmdReloadOnSave),
    FXMAPFUNC(SEL_UPDATE,              MainWindow::ID_RELOAD_ON_SAVE,    MainWindow::onUpdReloadOnSave),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_RULE_STATISTICS,   MainWindow::onCmdRuleStatistics),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_GENERATE_GALLERY,  MainWindow::onCmdGenerateGallery),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LABEL_GALLERY,     MainWindow::onCmdLabelGallery),
    FXMAPFUNC(SEL_COMMAND,             MainWindow::ID_LEARN_RULES,       MainWindow::onCmdLearnRules),
};
// clang-format on

FXIMPLEMENT(MainWindow, FXMainWindow, MainWindowMap, ARRAYNUMBER(MainWindowMap))

MainWindow::MainWindow(FXApp* app, int threads)
    : FXMainWindow(app, "Marrowick", nullptr, nullptr, DECOR_ALL, 0, 0, 800, 600, 0, 0, 0, 0, 0, 0),
      threads(threads)
{
    buildControlPanel();
    buildMenus();
    application = app;
    glVisual = new FXGLVisual(app, VISUAL_DOUBLEBUFFER);
    canvas = new FXGLCanvas(this, glVisual, this, ID_CANVAS, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    leftButtonDown = false;
    pressX = pressY = 0;
    redrawDue = true;
}

// A control-panel button that never takes the keyboard focus: the command
// keys typed after a click still reach the canvas, instead of pressing the
// clicked button again (space and Enter activate a focused button).
namespace {
class PanelButton : public FXButton {
public:
    PanelButton(FXComposite* parent, const char* label, FXObject* target, FXSelector message)
        : FXButton(parent, label, nullptr, target, message)
    {
    }
    bool canFocus() const override { return false; }
};
}

// Dock sites on all four sides; the panel docks at the right, floats in the
// toolbar shell, and may dock only left or right.
void MainWindow::buildControlPanel()
{
    topDock = new FXDockSite(this, LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    bottomDock = new FXDockSite(this, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    leftDock = new FXDockSite(this, LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y);
    rightDock = new FXDockSite(this, LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y);

    toolBarShell = new FXToolBarShell(this, FRAME_RAISED | FRAME_THICK, 0, 0, 0, 0, 4, 4);
    dockBar = new FXDockBar(rightDock, toolBarShell, LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y,
                            0, 0, 0, 0, 2, 2, 2, 2, 2, 2);
    dockBar->allowedSides(FXDockBar::ALLOW_LEFT | FXDockBar::ALLOW_RIGHT);

    FXHorizontalFrame* header = new FXHorizontalFrame(dockBar, LAYOUT_FILL_X, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0);
    new FXDockTitle(header, "Options", dockBar, FXDockBar::ID_TOOLBARGRIP,
                    LAYOUT_FILL_X | FRAME_SUNKEN);
    new FXMDIDeleteButton(header, dockBar, FXWindow::ID_HIDE, LAYOUT_FILL_Y);

    FXMatrix* matrix = new FXMatrix(dockBar, 1, MATRIX_BY_COLUMNS | FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_Y,
                                    0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
    new PanelButton(matrix, "Turn Off Textures", this, ID_TEXTURES);
    new PanelButton(matrix, "Turn Off Lights", this, ID_LIGHTS);
    new PanelButton(matrix, "Turn Off Lines", this, ID_LINES);
    new PanelButton(matrix, "Turn On Glow", this, ID_GLOW);
    new PanelButton(matrix, "Generate Building", this, ID_GENERATE_BUILDING);
    new PanelButton(matrix, "Generate City", this, ID_GENERATE_CITY);
    new PanelButton(matrix, "Turn On Decision Rules", this, ID_DECISION_RULES);
    new PanelButton(matrix, "Generate Prog", this, ID_GENERATE_PROG);
    new PanelButton(matrix, "Disable Learning", this, ID_LEARNING);
    new PanelButton(matrix, "Generate Gallery", this, ID_GENERATE_GALLERY);
    new PanelButton(matrix, "Label Gallery", this, ID_LABEL_GALLERY);
}

// Quit ends the program, as closing the window through its frame does.
void MainWindow::buildMenus()
{
    menuBar = new FXMenuBar(this, LAYOUT_FILL_X);

    fileMenu = new FXMenuPane(this);
    new FXMenuCommand(fileMenu, "&Load Grammar\tCtl-L", nullptr, this, ID_LOAD_GRAMMAR);
    new FXMenuCommand(fileMenu, "Load &Rules\tCtl-R", nullptr, this, ID_LOAD_RULES);
    new FXMenuCommand(fileMenu, "Load L&ots...\tCtl-O", nullptr, this, ID_LOAD_LOTS);
    new FXMenuCommand(fileMenu, "&Export...\tCtl-E", nullptr, this, ID_EXPORT);
    new FXHorizontalSeparator(fileMenu);
    new FXMenuCommand(fileMenu, "&Quit\tCtl-Q", nullptr, getApp(), FXApp::ID_QUIT);

    toolsMenu = new FXMenuPane(this);
    new FXMenuCheck(toolsMenu, "&Reload on Save", this, ID_RELOAD_ON_SAVE);
    new FXMenuCommand(toolsMenu, "Rule &Statistics", nullptr, this, ID_RULE_STATISTICS);
    new FXMenuCommand(toolsMenu, "&Learn Rules\tCtl-J", nullptr, this, ID_LEARN_RULES);

    helpMenu = new FXMenuPane(this);
    new FXMenuCommand(helpMenu, "&About...", nullptr, this, ID_ABOUT);

    new FXMenuTitle(menuBar, "&File", nullptr, fileMenu);
    new FXMenuTitle(menuBar, "&Tools", nullptr, toolsMenu);
    new FXMenuTitle(menuBar, "&Help", nullptr, helpMenu);
}

MainWindow::~MainWindow()
{
    application->removeTimeout(this, ID_TIMEOUT);
    application->removeChore(this, ID_FRAME);
    delete menuBar;
    delete fileMenu;
    delete toolsMenu;
    delete helpMenu;
    delete toolBarShell;
    delete canvas;
    delete glVisual;
}

// The context stays current after create(): every later GL call runs on this
// thread, inside a handler that makes it current again first.
void MainWindow::create()
{
    std::printf("creating window\n");
    FXMainWindow::create();
    std::printf("making current\n");
    canvas->makeCurrent();
    loadGlEntryPoints();
    std::printf("init graphics\n");
    initGraphics();
    createFeedbackResources();
    installGpuCommands();
    std::printf("adding timeout\n");
    application->addTimeout(this, ID_TIMEOUT, FIRST_FRAME_DELAY);
    show(PLACEMENT_SCREEN);
    canvas->setFocus();
}

// Every menu command ends here: the view takes the keyboard back from the
// menu bar (a menu opened with Alt keeps it) or the dialog the command
// showed, so that command keys act again without a click on the view.
long MainWindow::keysToView()
{
    canvas->setFocus();
    return 1;
}

long MainWindow::onCmdAbout(FXObject*, FXSelector, void*)
{
    FXMessageBox::information(this, MBOX_OK, "About...",
                              "Marrowick\n"
                              "Quillane Institute of Procedural Architecture\n"
                              "Developed by the Marrowick team");
    return keysToView();
}

// The canvas is drawn by the timer only; the next frame redraws what was
// uncovered.
long MainWindow::onCanvasPaint(FXObject*, FXSelector, void*)
{
    redrawDue = true;
    return 1;
}

long MainWindow::onCanvasConfigure(FXObject*, FXSelector, void*)
{
    redrawDue = true;
    if (canvas->makeCurrent()) {
        setViewport(canvas->getWidth(), canvas->getHeight());
        canvas->makeNonCurrent();
    }
    return 1;
}

// Clicking the canvas gives it the keyboard focus, so command keys reach it.
long MainWindow::onCanvasLeftPress(FXObject*, FXSelector, void* ptr)
{
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    canvas->setFocus();
    leftButtonDown = true;
    pressX = event->win_x;
    pressY = event->win_y;
    return 1;
}

// A click (the pointer stayed where it went down) on a gallery likes or
// unlikes the building under it; a drag only turns the view.
long MainWindow::onCanvasLeftRelease(FXObject*, FXSelector, void* ptr)
{
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    leftButtonDown = false;
    if (gallery.shown && std::abs(event->win_x - pressX) <= CLICK_SLOP && std::abs(event->win_y - pressY) <= CLICK_SLOP)
        pickGalleryBuilding(event->win_x, event->win_y);
    return 1;
}

// The ray under canvas pixel (x, y), through the matrices the frame draws with.
void MainWindow::pickGalleryBuilding(int x, int y)
{
    canvas->makeCurrent();
    setProjection();
    setCamera(sessionView());
    GLdouble modelView[16], projection[16];
    GLint viewport[4] = {0, 0, canvas->getWidth(), canvas->getHeight()};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double windowY = canvas->getHeight() - 1 - y;
    double nearPoint[3], farPoint[3];
    if (gluUnProject(x, windowY, 0, modelView, projection, viewport, &nearPoint[0], &nearPoint[1], &nearPoint[2]) &&
        gluUnProject(x, windowY, 1, modelView, projection, viewport, &farPoint[0], &farPoint[1], &farPoint[2])) {
        const double direction[3] = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]};
        toggleLiked(pickBuilding(gallery.boxes, nearPoint, direction));
    }
}

// Middle and right buttons do nothing but give the canvas the focus, as any click does.
long MainWindow::onCanvasIgnore(FXObject*, FXSelector, void*)
{
    canvas->setFocus();
    return 1;
}

// Keys with Ctrl or Alt held are left to the window, whose accelerators
// (Ctrl+L, Ctrl+R, Ctrl+Q) and menu mnemonics must work while the canvas has
// the focus. Every other key goes to the dispatcher, a key without text as NUL.
long MainWindow::onCanvasKeyPress(FXObject*, FXSelector, void* ptr)
{
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    if (event->state & (CONTROLMASK | ALTMASK))
        return 0;
    // The graphics-card keys call GL at once, and a resize leaves no context
    // current until the next frame.
    canvas->makeCurrent();
    keyCommand(event->text.text()[0], 0, 0);
    redrawDue = true;
    return 1;
}

long MainWindow::onCanvasKeyRelease(FXObject*, FXSelector, void* ptr)
{
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    zoomMode = false;
    return (event->state & (CONTROLMASK | ALTMASK)) ? 0 : 1;
}

long MainWindow::onCanvasMotion(FXObject*, FXSelector, void* ptr)
{
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    if (leftButtonDown)
        dragView(event->win_x, event->win_y);
    else
        moveView(event->win_x, event->win_y);
    return 1;
}

long MainWindow::onCmdLoadGrammar(FXObject*, FXSelector, void*)
{
    FXString file = askForFile(this, "Load Grammar");
    if (!file.empty())
        openGrammar(file.text());
    return keysToView();
}

long MainWindow::onCmdLoadRules(FXObject*, FXSelector, void*)
{
    FXString file = askForFile(this, "Load Rules");
    if (!file.empty())
        loadRules(file.text());
    return keysToView();
}

long MainWindow::onCmdLoadLots(FXObject*, FXSelector, void*)
{
    FXString file = askForFile(this, "Load Lots");
    if (!file.empty())
        loadCityLots(file.text());
    return keysToView();
}

// The redraw tick: a frame is due. It is drawn as a chore, which FOX runs
// only when no event is waiting, so the input that came during one frame is
// handled before the next frame starts, however long frames take.
long MainWindow::onTimeout(FXObject*, FXSelector, void*)
{
    application->addChore(this, ID_FRAME);
    return 1;
}

// One frame, then the next tick: FRAME_INTERVAL after this frame began, or
// at once (after the events that came meanwhile) when drawing took longer.
// A frame that would draw the picture on screen again draws nothing, so a
// window at rest costs next to nothing, however large the city.
long MainWindow::onFrame(FXObject*, FXSelector, void*)
{
    const unsigned start = tickCount();
    pollGrammarFile(start);
    if (learner.running() && learner.poll())
        endLearning(learner, decisionRulesEnabled);
    const FrameState state = currentFrameState();
    if (redrawDue || state != shownState) {
        canvas->makeCurrent();
        renderFrame(sessionFrame());
        if (glVisual->isDoubleBuffer())
            canvas->swapBuffers();
        shownState = state;
        redrawDue = false;
    }
    const unsigned spent = tickCount() - start;
    application->addTimeout(this, ID_TIMEOUT,
                            spent + SHORTEST_PAUSE < FRAME_INTERVAL ? FRAME_INTERVAL - spent : SHORTEST_PAUSE);
    return 1;
}

long MainWindow::onCmdTextures(FXObject* sender, FXSelector, void*)
{
    texturesOn = !texturesOn;
    relabel(sender, "Turn Off Textures", "Turn On Textures");
    return 1;
}

long MainWindow::onCmdLights(FXObject* sender, FXSelector, void*)
{
    lightsOn = !lightsOn;
    relabel(sender, "Turn Off Lights", "Turn On Lights");
    return 1;
}

long MainWindow::onCmdLines(FXObject* sender, FXSelector, void*)
{
    linesOn = !linesOn;
    relabel(sender, "Turn Off Lines", "Turn On Lines");
    return 1;
}

long MainWindow::onCmdGlow(FXObject* sender, FXSelector, void*)
{
    glowOn = !glowOn;
    relabel(sender, "Turn Off Glow", "Turn On Glow");
    return 1;
}

long MainWindow::onCmdGenerateBuilding(FXObject*, FXSelector, void*)
{
    keyCommand(' ', 0, 0);
    return 1;
}

long MainWindow::onCmdGenerateCity(FXObject*, FXSelector, void*)
{
    keyCommand('c', 0, 0);
    return 1;
}

long MainWindow::onCmdDecisionRules(FXObject* sender, FXSelector, void*)
{
    toggleDecisionRules(decisionRulesEnabled);
    relabel(sender, "Turn On Decision Rules", "Turn Off Decision Rules");
    return 1;
}

// The label follows the switch, which Learn Rules turns on and a reload
// that changes the choices the rules are about turns off.
long MainWindow::onUpdDecisionRules(FXObject* sender, FXSelector, void*)
{
    if (sender && sender->isMemberOf(FXMETACLASS(FXLabel)))
        static_cast<FXLabel*>(sender)->setText(decisionRulesEnabled ? "Turn Off Decision Rules"
                                                                     : "Turn On Decision Rules");
    return 1;
}

// Nothing on screen is said at once, without a dialog. Answering No to
// overwriting, like cancelling the dialog, writes and says nothing.
long MainWindow::onCmdExport(FXObject*, FXSelector, void*)
{
    if (buildings.empty()) {
        std::printf("Nothing to export: generate a building first\n");
        return keysToView();
    }
    FXString file = askForExportFile(this);
    if (!file.empty() && mayWrite(this, file))
        exportShown(file.text(), threads);
    return keysToView();
}

long MainWindow::onCmdLearning(FXObject* sender, FXSelector, void*)
{
    relabel(sender, "Disable Learning", "Enable Learning");
    learningEnabled = !learningEnabled;
    return 1;
}

long MainWindow::onCmdReloadOnSave(FXObject*, FXSelector, void*)
{
    switchReloadOnSave(!reloadOnSave());
    return keysToView();
}

// The check mark follows the setting, which --watch may have turned on.
long MainWindow::onUpdReloadOnSave(FXObject* sender, FXSelector, void*)
{
    sender->handle(this, FXSEL(SEL_COMMAND, reloadOnSave() ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

long MainWindow::onCmdRuleStatistics(FXObject*, FXSelector, void*)
{
    showRuleStatistics();
    return keysToView();
}

long MainWindow::onCmdGenerateGallery(FXObject*, FXSelector, void*)
{
    keyCommand('a', 0, 0);
    return 1;
}

long MainWindow::onCmdLabelGallery(FXObject*, FXSelector, void*)
{
    keyCommand('b', 0, 0);
    return 1;
}

// The learner runs in a child process; each frame looks whether it is done.
long MainWindow::onCmdLearnRules(FXObject*, FXSelector, void*)
{
    beginLearning(learner, learnerJar, LEARNING_FILE);
    return keysToView();
}
