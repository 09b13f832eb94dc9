// The sanitizer runtime's defaults for every program of a sanitized build (linked into each of
// them by the top CMakeLists.txt); ASAN_OPTIONS set by hand still adds to or overrides them.
//
// intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block whose address is 16 past
// a page boundary for one with the header of glibc before 2.25 and reads its bounds from the two
// words before it. Ours is a later glibc, so those words are anything, and the leak check at exit
// dies scanning them ("Tracer caught signal 11" in ScanRangeForPointers). Where a block lands
// depends on the whole run (the path of the build tree is enough to move it), so the failure
// comes and goes with the checkout. Such blocks belong to libraries loaded at run time (the GL
// driver's); the program's own thread-locals are in its static TLS, which the check still scans.
// NOLINTNEXTLINE(clang-diagnostic-reserved-identifier): the runtime looks it up by this name
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
