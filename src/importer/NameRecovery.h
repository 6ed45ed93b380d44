#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qz::importer {

/// Bookkeeping of one scan's name recovery: which entry hashes are wanted,
/// which have been named, and counts for the manifest.
struct NameRecovery {
    /// A hash's accepted name and the label of the source that supplied it.
    struct Resolved {
        std::string name;
        std::string source;
    };

    /// Every distinct entry hash with the kind of the first entry that has it;
    /// filled before any candidate is tried, never changed afterwards.
    std::unordered_map<uint32_t, std::string> wanted;
    /// The first accepted candidate of each hash; a hash is resolved at most once.
    std::unordered_map<uint32_t, Resolved> resolved;
    std::map<std::string, uint64_t> bySource; ///< source label -> hashes it resolved
    uint64_t tried = 0;            ///< candidates tested
    uint64_t rejectedForKind = 0;  ///< candidates whose extension does not fit the entry's kind
};

/// True when a name with `extension` (lowered, from the name's last ".") may
/// name an entry of `kind`: ".drm" only "DRM" and "CDRM", ".raw" only "!WAR",
/// ".mus" only "Mus!", ".sam" only "FSB4", ".mul" only "MUL?", ".png" only
/// "PNG"; any other extension, or none, fits every kind.
bool extensionFitsKind(std::string_view extension, std::string_view kind);

/// Tests one candidate name (backslash-separated, any case). Counts it in
/// `tried`; resolves its hash when the hash is wanted, not yet resolved, and
/// the extension fits the entry's kind (any extension fits an entry of kind
/// "error"); a misfit counts in `rejectedForKind`. True when it resolved.
bool tryName(NameRecovery& recovery, std::string_view candidate, std::string_view source);

/// Tries each bare name n, in order, as pc-w\n.drm, pc-w\streamgroups\n.drm,
/// pc-w\image\n.raw and pc-w\cinstream\n.mul.
void tryNameForms(NameRecovery& recovery, std::span<const std::string> bareNames, std::string_view source);

} // namespace qz::importer
