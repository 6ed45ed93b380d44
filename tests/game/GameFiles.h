#pragma once

#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// A game directory in a temporary folder holding one archive of the given
/// files, with the archive set over it.
class GameFiles {
public:
    explicit GameFiles(std::vector<std::pair<std::string, std::vector<uint8_t>>> files) {
        std::vector<ArchiveRecord> records;
        for (auto& [name, data] : files) {
            ArchiveRecord r;
            r.name = std::move(name);
            r.data = std::move(data);
            records.push_back(std::move(r));
        }
        writeArchive(dir_ / "bigfile.000", std::move(records));
        set_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    }

    const vrx::BigfileSet& set() const { return *set_; }

private:
    TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> set_;
};

} // namespace qz::testkit
