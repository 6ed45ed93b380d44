// qz-make-sample DIR [SAVES]: writes the synthetic sample install (a game
// directory made by the test kit) into DIR and lists the files it holds;
// with SAVES, also the sample save slots into that saves directory.
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleSave.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // No options: a word that starts with '-' (--help among them) is
    // refused rather than taken for a directory to write into.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "qz-make-sample: unknown option %s\nusage: qz-make-sample DIR [SAVES]\n", argv[i]);
            return 2;
        }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: qz-make-sample DIR [SAVES]\n");
        return 2;
    }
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
    return 0;
}
