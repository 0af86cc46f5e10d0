/* A module for the lazy-module tests: one entry that answers a fixed number. */
__attribute__((visibility("default"))) int SxProbeAnswer(void) {
    return 42;
}
