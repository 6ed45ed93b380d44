// qz-make-sample DIR: writes the synthetic sample install (a game directory
// made by the test kit) into DIR and lists the files it holds.
#include "support/sample/SampleInstall.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-make-sample DIR\n");
        return 2;
    }
    try {
        const qz::testkit::SampleInstall install = qz::testkit::makeSampleInstall();
        qz::testkit::writeInstall(argv[1], install);
        std::printf("qz-make-sample: wrote the sample install to %s\n", argv[1]);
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
