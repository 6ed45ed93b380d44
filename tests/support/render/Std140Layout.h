#pragma once

// The check that a GLSL uniform block lays its members out as the C++
// record the renderer fills it from: the OpenGL reflection of a shader that
// reads every member (glslangValidator -q, as "Block.member" -> byte offset
// and "Block" -> byte size) against offsetof and sizeof of the record.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::testkit {

/// One field of the C++ record of a uniform block.
struct Std140Member {
    std::string_view name; ///< the GLSL member name
    size_t offset;         ///< offsetof the C++ field, bytes
};

/// The C++ record of one uniform block.
struct Std140Block {
    std::string_view name;             ///< the GLSL block name (not its instance name)
    size_t size;                       ///< sizeof the record, bytes
    std::vector<Std140Member> members; ///< every member the block declares
};

/// Success when every block of `blocks` is in the reflection with the size
/// of its record, each listed member at the offset of its field, and no
/// member of the block is left out of the list. `offsets` maps
/// "Block.member" to the member's byte offset, `sizes` a block name to its
/// size in bytes; blocks of the reflection not in `blocks` are not looked
/// at. The failure names every difference.
inline ::testing::AssertionResult std140Matches(const std::map<std::string, int>& offsets,
                                                const std::map<std::string, int>& sizes,
                                                std::span<const Std140Block> blocks) {
    std::string faults;
    for (const Std140Block& block : blocks) {
        const std::string name(block.name);
        const auto size = sizes.find(name);
        if (size == sizes.end())
            faults += "block " + name + " is not in the reflection\n";
        else if (size->second < 0 || size_t(size->second) != block.size)
            faults += "block " + name + " has " + std::to_string(size->second) + " bytes, its record " +
                      std::to_string(block.size) + "\n";
        std::set<std::string> listed;
        for (const Std140Member& member : block.members) {
            const std::string key = name + "." + std::string(member.name);
            listed.insert(key);
            const auto found = offsets.find(key);
            if (found == offsets.end())
                faults += key + " is not in the reflection\n";
            else if (found->second < 0 || size_t(found->second) != member.offset)
                faults += key + " is at " + std::to_string(found->second) + ", its field at " +
                          std::to_string(member.offset) + "\n";
        }
        const std::string prefix = name + ".";
        for (auto it = offsets.lower_bound(prefix); it != offsets.end() && it->first.starts_with(prefix); ++it)
            if (listed.count(it->first) == 0) faults += it->first + " has no field in the record\n";
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults;
}

} // namespace qz::testkit
