/*
 * Passes the command line to RunLevelTool and returns its exit status.
 */
#include "tools/levels/level_checker.h"

int main(int argc, char** argv) {
    return levels::RunLevelTool(argc, argv);
}
