#include <cstdlib>

#include "app/main_loop.h"
#include "gui/gui.h"

int main(int argc, char** argv) {
    ombrix::Gui ui;
    const int exitCode = ombrix::SDL_main(argc, argv, ui);
    if (ui.isStillRunning()) std::_Exit(exitCode);  // no destructor may run under the toolkit
    return exitCode;
}
