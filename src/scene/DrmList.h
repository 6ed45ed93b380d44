#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace qz::scene {

/// The section files loaded for one scene, in load order. Entries are only
/// appended and never move once appended, so pointers to an entry (and to
/// its file and sections) stay valid while more files are loaded. The same
/// path loaded twice gives two entries.
class DrmList {
public:
    struct Entry {
        std::string path;                     ///< archive name the file was loaded under, e.g. `pc-w\l4_pool.drm`
        std::shared_ptr<const vrx::Drm> file; ///< the parsed file, never null; shared with whoever handed it in
        /// The parsed file.
        const vrx::Drm& drm() const { return *file; }
    };

    /// A section found by find(): the entry holding it and the section itself.
    struct Found {
        const Entry* entry = nullptr;
        const vrx::Drm::Section* section = nullptr;
    };

    /// Reads `path` from `archives` and appends it parsed. Returns the new
    /// entry's file, or nullptr (and the list unchanged) when the archive set
    /// has no such entry. A file that does not parse throws vrx::FormatError
    /// and appends nothing.
    const vrx::Drm* load(const vrx::BigfileSet& archives, std::string path);

    /// Appends `file`, already parsed (not null), as loaded under `path`, and
    /// returns it: a file other code has parsed joins the list unread.
    const vrx::Drm* add(std::string path, std::shared_ptr<const vrx::Drm> file);

    /// The first section of `type` and `id`: entries in list order, sections
    /// of an entry in section-table order. Both pointers are null when none.
    Found find(uint8_t type, uint32_t id) const;

    using const_iterator = std::deque<Entry>::const_iterator;
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::deque<Entry> entries_;
};

} // namespace qz::scene
