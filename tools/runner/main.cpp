// The program's entry point. Through SDL_main.h a phone's SDL activity calls this as SDL_main
// from its own thread; on a desktop it stays the plain main.
#include <SDL_main.h>

#include "tools/runner/app.h"

int main(int argc, char* argv[]) {
    return runner::RunRubout(argc, argv);
}
