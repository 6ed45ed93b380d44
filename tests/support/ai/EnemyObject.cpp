#include "support/ai/EnemyObject.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint32_t kFirstBlockId = 700;
constexpr uint32_t kClipTableId = 690;
constexpr uint32_t kRagdollId = 691;
constexpr uint32_t kClipEntry = 36;

/// The clip table's entries, then the i16 words their pointers lead to.
DrmSection clipTableSection(const EnemyObjectFile& file) {
    DrmSection s;
    s.type = kDtpData;
    s.id = kClipTableId;
    Bytes b;
    b.zeros(kClipEntry * file.clipTable.size());
    for (size_t k = 0; k < file.clipTable.size(); ++k) {
        for (uint32_t i = 0; i < kClipEntry; i += 4)
            if (i != 4) b.putU32(kClipEntry * k + i, 0xEEEEEEEE);
        if (!file.clipTable[k]) continue;
        s.localPointers.push_back({uint32_t(kClipEntry * k + 4), uint32_t(b.size())});
        b.i16(*file.clipTable[k]).u16(0);
    }
    s.data = std::move(b).data();
    return s;
}

} // namespace

unsigned enemyBlockSection(const EnemyObjectFile& file, size_t block) {
    return unsigned(gameObjectDrm(file.object).sections.size() + block);
}

DrmFile enemyObjectDrm(const EnemyObjectFile& file) {
    DrmFile drm = gameObjectDrm(file.object);
    const unsigned first = unsigned(drm.sections.size());
    for (size_t k = 0; k < file.blocks.size(); ++k) {
        DrmSection s;
        s.type = kDtpData;
        s.id = kFirstBlockId + uint32_t(k);
        s.data = file.blocks[k].bytes.data();
        for (const EnemyBlockPointer& p : file.blocks[k].pointers) {
            if (p.block == k)
                s.localPointers.push_back({p.slot, p.target});
            else
                s.crossPointers.push_back({p.slot, first + uint32_t(p.block), p.target});
        }
        drm.sections.push_back(std::move(s));
    }

    // The ObjectBase's new words and pointers; its section is patched last,
    // after the sections they name are in place.
    Bytes b(std::move(drm.sections[kGameBaseSection].data));
    std::vector<CrossPointer> pointers;
    b.padTo(204);
    b.putU32(4, file.objectFlags);
    b.putU32(92, file.clipTableCount.value_or(uint32_t(file.clipTable.size())));
    if (file.clipTablePointer && !file.clipTable.empty()) {
        pointers.push_back({96, unsigned(drm.sections.size()), 0});
        drm.sections.push_back(clipTableSection(file));
    }
    if (file.ragdoll) {
        PhysicsRagdollRecord ragdoll = *file.ragdoll;
        ragdoll.bonesWithHeader = true;
        DrmSection header = ragdollDrm(ragdoll).sections[2];
        header.id = kRagdollId;
        b.putU32(120, ragdoll.flag);
        if (ragdoll.headerPointer) pointers.push_back({124, unsigned(drm.sections.size()), 16});
        drm.sections.push_back(std::move(header));
    }
    if (file.dataPointer && !file.blocks.empty()) pointers.push_back({200, first, 0});
    DrmSection& base = drm.sections[kGameBaseSection];
    base.data = std::move(b).data();
    base.crossPointers.insert(base.crossPointers.end(), pointers.begin(), pointers.end());
    return drm;
}

std::vector<uint8_t> enemyObjectBytes(const EnemyObjectFile& file) { return writeDrm(enemyObjectDrm(file)); }

} // namespace qz::testkit
