// The entry point of the layer probes (see "one static library per layer" in CMakeLists.txt).
// A probe links one whole layer library and only the libraries it builds on; it is never run.
// Linking it is the check: a call into a layer the library does not build on is left undefined.
int main() {
    return 0;
}
