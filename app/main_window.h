// The main window: the OpenGL canvas, the "Options" control panel, the menus,
// and the routing of every message that reaches the window.
#pragma once

#include <fx.h>
#include <fx3d.h>

#include "app/frame_state.h"

#include <string>

// Announce and load a grammar file, as the Load Grammar command does:
// "Opening <path>", then loadGrammar's own report.
void openGrammar(const std::string& path);

// Write the buildings on screen to path, in the format of its extension, and
// say on the console what was written or why nothing was. Meshes and
// images are made on threads threads.
void exportShown(const std::string& path, int threads);

// The Weka jar that Tools > Learn Rules runs: wekaJar(jar) (rules/rule_learner.h).
void setLearnerJar(const std::string& jar);

// Ends a learner still running; called when the program ends.
void stopLearning();

class MainWindow : public FXMainWindow {
    FXDECLARE(MainWindow)

protected:
    MainWindow() {}

private:
    FXDockBar* dockBar;              // the "Options" control panel; a child
    FXToolBarShell* toolBarShell;    // holds the panel while it floats; ours to delete
    FXDockSite* topDock;             // the four docking areas; children
    FXDockSite* bottomDock;
    FXDockSite* leftDock;
    FXDockSite* rightDock;
    FXMenuBar* menuBar;              // ours to delete
    FXMenuPane* fileMenu;            // ours to delete
    FXMenuPane* toolsMenu;           // Reload on Save, Rule Statistics; ours to delete
    FXMenuPane* helpMenu;            // ours to delete
    FXGLCanvas* canvas;              // ours to delete, before its visual
    FXGLVisual* glVisual;            // double-buffered; ours to delete
    FXApp* application;              // for the redraw timer
    bool leftButtonDown;             // left button held over the canvas
    int pressX, pressY;              // where it went down, in canvas pixels; valid while held
    // The canvas shows the picture of shownState unless redrawDue: it lost
    // its content (uncovered, resized), or was drawn on by others (Generate
    // Prog), or a command key may have changed more than the state holds.
    FrameState shownState;
    bool redrawDue;
    int threads;                     // --threads: an export's meshes and images made at once

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void buildControlPanel();
    void buildMenus();
    void pickGalleryBuilding(int x, int y);
    long keysToView();

public:
    enum {
        ID_ABOUT = FXMainWindow::ID_LAST,
        ID_CANVAS,
        ID_LOAD_GRAMMAR,
        ID_LOAD_RULES,
        ID_LOAD_LOTS,
        ID_TIMEOUT,
        ID_FRAME,
        ID_TEXTURES,
        ID_LIGHTS,
        ID_LINES,
        ID_GLOW,
        ID_GENERATE_BUILDING,
        ID_GENERATE_CITY,
        ID_DECISION_RULES,
        ID_GENERATE_PROG,
        ID_LEARNING,
        ID_EXPORT,
        ID_RELOAD_ON_SAVE,
        ID_RULE_STATISTICS,
        ID_GENERATE_GALLERY,
        ID_LABEL_GALLERY,
        ID_LEARN_RULES,
        ID_LAST
    };

    long onCmdAbout(FXObject*, FXSelector, void*);
    long onCanvasPaint(FXObject*, FXSelector, void*);
    long onCanvasConfigure(FXObject*, FXSelector, void*);
    long onCanvasLeftPress(FXObject*, FXSelector, void*);
    long onCanvasLeftRelease(FXObject*, FXSelector, void*);
    long onCanvasIgnore(FXObject*, FXSelector, void*);
    long onCanvasKeyPress(FXObject*, FXSelector, void*);
    long onCanvasKeyRelease(FXObject*, FXSelector, void*);
    long onCanvasMotion(FXObject*, FXSelector, void*);
    long onCmdLoadGrammar(FXObject*, FXSelector, void*);
    long onCmdLoadRules(FXObject*, FXSelector, void*);
    long onCmdLoadLots(FXObject*, FXSelector, void*);
    long onTimeout(FXObject*, FXSelector, void*);
    long onFrame(FXObject*, FXSelector, void*);
    long onCmdTextures(FXObject*, FXSelector, void*);
    long onCmdLights(FXObject*, FXSelector, void*);
    long onCmdLines(FXObject*, FXSelector, void*);
    long onCmdGlow(FXObject*, FXSelector, void*);
    long onCmdGenerateBuilding(FXObject*, FXSelector, void*);
    long onCmdGenerateCity(FXObject*, FXSelector, void*);
    long onCmdDecisionRules(FXObject*, FXSelector, void*);
    long onUpdDecisionRules(FXObject*, FXSelector, void*);
    long deriveProgressive(FXObject*, FXSelector, void*);
    long onCmdLearning(FXObject*, FXSelector, void*);
    long onCmdExport(FXObject*, FXSelector, void*);
    long onCmdReloadOnSave(FXObject*, FXSelector, void*);
    long onUpdReloadOnSave(FXObject*, FXSelector, void*);
    long onCmdRuleStatistics(FXObject*, FXSelector, void*);
    long onCmdGenerateGallery(FXObject*, FXSelector, void*);
    long onCmdLabelGallery(FXObject*, FXSelector, void*);
    long onCmdLearnRules(FXObject*, FXSelector, void*);

    // threads: how many an export makes meshes and images on (--threads).
    MainWindow(FXApp* application, int threads);
    virtual void create();
    virtual ~MainWindow();
};
