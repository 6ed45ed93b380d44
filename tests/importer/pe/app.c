/* A small program whose strings the name recovery reads back. */
__attribute__((used)) const char* const kNames[] = {
    "start\\cr8\\pc-w\\level%d.drm",
    "\\cr8\\pc-w\\literal.png",
    "%s\\cr8\\pc-w\\skipped.drm",
};

int main(void) { return kNames[0][0] == 's' ? 0 : 1; }
