// qz-record-random-programs OUT: writes the digest and step count of every
// random program's run, one line per seed, for RandomProgramsTest.
#include "support/sample/KitCommandLine.h"
#include "support/script/MachineRun.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    constexpr qz::testkit::KitUsage kUsage{
        "qz-record-random-programs", "OUT", 1, 1,
        "Writes the digest and step count of every random program's run into OUT, one\n"
        "line per seed (the reference RandomProgramsTest compares with).\n"};
    if (const std::optional<int> status = qz::testkit::checkKitCommandLine(argc, argv, kUsage)) return *status;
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
