#include "tools/runner/app.h"

int main(int argc, char** argv) { return runner::RunRubout(argc, argv); }
