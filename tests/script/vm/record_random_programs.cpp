// qz-record-random-programs OUT: writes the digest and step count of every
// random program's run, one line per seed, for RandomProgramsTest.
#include "support/archive/Archive.h"
#include "support/sample/KitCommandLine.h"
#include "support/script/MachineRun.h"
#include "support/settings/SettingsFiles.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    constexpr qz::testkit::KitUsage kUsage{
        "qz-record-random-programs", "OUT", 1, 1,
        "Writes the digest and step count of every random program's run into OUT, one\n"
        "line per seed (the reference RandomProgramsTest compares with).\n"};
    if (const std::optional<int> status = qz::testkit::checkKitCommandLine(argc, argv, kUsage)) return *status;
    std::string text;
    for (uint64_t seed = 0; seed < 10000; ++seed) {
        const qz::testkit::script::RunDigest d = qz::testkit::script::runRandomProgram(seed);
        char line[64];
        std::snprintf(line, sizeof line, "%016" PRIx64 " %" PRIu64 "\n", d.digest, d.steps);
        text += line;
    }
    try {
        qz::testkit::writeTextFile(argv[1], text); // all of it, or none
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-record-random-programs: %s\n", e.what());
        return 1;
    }
    return 0;
}
