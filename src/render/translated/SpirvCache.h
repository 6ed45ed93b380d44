#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz::render::original {

/// Compiled SPIR-V by key, shared by every thread. It holds at most `limit`
/// entries: an insertion into a full cache empties it first, so a process
/// that streams through many scenes keeps only recent programs.
class SpirvCache {
public:
    explicit SpirvCache(size_t limit) : limit_(limit) {}

    /// A copy of the words under `key`, if present.
    std::optional<std::vector<uint32_t>> find(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

    /// Adds `words` under `key` unless the key is already present (the
    /// earlier entry stays).
    void insert(std::string key, const std::vector<uint32_t>& words) {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= limit_) entries_.clear();
        entries_.try_emplace(std::move(key), words);
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    size_t limit_;
    std::map<std::string, std::vector<uint32_t>> entries_;
};

} // namespace qz::render::original
