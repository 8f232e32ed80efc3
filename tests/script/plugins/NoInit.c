/* A library that is no plug-in: it has no init export. */
__attribute__((visibility("default"))) int qvSomethingElse(void) {
    return 1;
}
