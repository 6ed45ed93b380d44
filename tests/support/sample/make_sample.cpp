// qz-make-sample DIR [SAVES]: writes the synthetic sample install (a game
// directory made by the test kit) into DIR and lists the files it holds;
// with SAVES, also the sample save slots into that saves directory.
#include "support/sample/KitCommandLine.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleSave.h"

#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char** argv) {
    constexpr qz::testkit::KitUsage kUsage{
        "qz-make-sample", "DIR [SAVES]", 1, 2,
        "Writes the test kit's synthetic sample install (a game directory: bigfile.000,\n"
        "bigfile.001, patch.000 and the movies) into DIR and lists the archive records it\n"
        "holds; with SAVES, also the sample save slots into that saves directory.\n"};
    if (const std::optional<int> status = qz::testkit::checkKitCommandLine(argc, argv, kUsage)) return *status;
    try {
        const qz::testkit::SampleInstall install = qz::testkit::makeSampleInstall();
        qz::testkit::writeInstall(argv[1], install);
        std::printf("qz-make-sample: wrote the sample install to %s\n", argv[1]);
        if (argc == 3) {
            qz::testkit::writeSampleSave(argv[2]);
            std::printf("qz-make-sample: wrote the save slots %s and %s to %s\n", qz::testkit::sample::kSaveSlot,
                        qz::testkit::sample::kGrenadeSlot, argv[2]);
        }
        const auto list = [](const char* archive, const std::vector<qz::testkit::ArchiveRecord>& records) {
            for (const auto& r : records)
                std::printf("  %-12s %-32s %8zu bytes  mask 0x%08x\n", archive, r.name.c_str(), r.data.size(),
                            r.specMask);
        };
        list("bigfile.000", install.bigfile);
        list("patch.000", install.patch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-make-sample: %s\n", e.what());
        return 1;
    }
    return qz::testkit::finishKitOutput(0, kUsage.program);
}
