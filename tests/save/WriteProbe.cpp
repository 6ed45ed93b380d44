// Saves its argument twice through the atomic writer (a first save, then a
// replacement), for the test that traces the writer's file calls.
#include "save/SaveStorage.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        qz::save::writeFileAtomic(argv[1], "first");
        qz::save::writeFileAtomic(argv[1], "second");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
