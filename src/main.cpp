#include "app/main_loop.h"

int main(int argc, char** argv) {
    ombrix::UserInterface ui;
    return ombrix::SDL_main(argc, argv, ui);
}
