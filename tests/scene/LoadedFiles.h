#pragma once

#include "scene/DrmList.h"
#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "vrx/BigfileSet.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::scene::test {

/// A named section file of a synthetic archive.
struct NamedDrm {
    std::string path;
    testkit::DrmFile file;
};

/// The files written into one archive and loaded, in order, into a list.
inline DrmList loadFiles(const std::vector<NamedDrm>& files) {
    testkit::TempDir dir;
    std::vector<testkit::ArchiveRecord> records;
    for (const NamedDrm& f : files) {
        testkit::ArchiveRecord r;
        r.name = f.path;
        r.data = testkit::writeDrm(f.file);
        records.push_back(std::move(r));
    }
    testkit::writeArchive(dir / "bigfile.000", std::move(records));
    const vrx::BigfileSet archives(dir.path(), 1);
    DrmList list;
    for (const NamedDrm& f : files) list.load(archives, f.path);
    return list;
}

/// A file of the given sections.
inline testkit::DrmFile fileOf(std::vector<testkit::DrmSection> sections) {
    testkit::DrmFile file;
    file.sections = std::move(sections);
    return file;
}

} // namespace qz::scene::test
