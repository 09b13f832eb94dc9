#include "tools/art/png_compare.h"

int main(int argc, char** argv) {
    return arttool::RunPngCompare(argc, argv);
}
