// qz-record-random-programs OUT: writes the digest and step count of every
// random program's run, one line per seed, for RandomProgramsTest.
#include "support/script/MachineRun.h"

#include <cinttypes>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-record-random-programs OUT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    for (uint64_t seed = 0; seed < 10000; ++seed) {
        const qz::testkit::script::RunDigest d = qz::testkit::script::runRandomProgram(seed);
        std::fprintf(out, "%016" PRIx64 " %" PRIu64 "\n", d.digest, d.steps);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
