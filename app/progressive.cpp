// Placeholder for "Generate Prog" until the derivation step lands.
#include "app/main_window.h"

long MainWindow::deriveProgressive(FXObject*, FXSelector, void*)
{
    return 1;
}
