#include "support/level/LevelUnit.h"

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {

Place append(DrmFile& file, uint32_t section, std::span<const uint8_t> bytes) {
    if (section >= file.sections.size()) throw std::logic_error("testkit: no section to append to");
    std::vector<uint8_t>& data = file.sections[section].data;
    data.resize((data.size() + 3) / 4 * 4, 0);
    const Place at{section, uint32_t(data.size())};
    data.insert(data.end(), bytes.begin(), bytes.end());
    return at;
}

void pointTo(DrmFile& file, uint32_t from, uint32_t slot, Place target) {
    DrmSection& s = file.sections.at(from);
    if (target.section == from)
        s.localPointers.emplace_back(slot, target.offset);
    else
        s.crossPointers.push_back({slot, target.section, target.offset});
}

void removePointer(DrmSection& section, uint32_t slot) {
    std::erase_if(section.localPointers, [slot](const auto& p) { return p.first == slot; });
    std::erase_if(section.crossPointers, [slot](const CrossPointer& p) { return p.slot == slot; });
}

void putIdReference(DrmSection& section, uint32_t at, uint32_t id, uint8_t type) {
    Bytes b(std::move(section.data));
    b.putU32(at, id);
    section.data = std::move(b).data();
    section.fifthList.push_back({at, type});
}

void putVec3(Bytes& bytes, size_t at, const glm::vec3& v) {
    for (int i = 0; i < 3; ++i) bytes.putF32(at + 4 * size_t(i), v[i]);
}

void putVec4(Bytes& bytes, size_t at, const glm::vec4& v) {
    for (int i = 0; i < 4; ++i) bytes.putF32(at + 4 * size_t(i), v[i]);
}

void putMat4(Bytes& bytes, size_t at, const glm::mat4& m) {
    for (int c = 0; c < 4; ++c) putVec4(bytes, at + 16 * size_t(c), m[c]);
}

} // namespace qz::testkit
