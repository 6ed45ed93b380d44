#include "support/anim/Hair.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

namespace {

constexpr uint8_t kRenderResource = 12;
/// The section slot that points at the hair header.
constexpr uint32_t kHairSlot = 12;
constexpr uint32_t kChainSize = 20;
constexpr uint32_t kSegmentSize = 48;

} // namespace

void addHair(DrmSection& s, const HairSection& hair) {
    Bytes b(std::move(s.data));
    b.padTo(kHairSlot + 4).align(16);
    const uint32_t header = uint32_t(b.size());
    const uint32_t table = header + 8;
    b.zeros(8 + kChainSize * hair.chains.size());
    s.localPointers.push_back({kHairSlot, header});
    s.localPointers.push_back({header, table});
    b.putU32(header + 4, hair.chainCount.value_or(uint32_t(hair.chains.size())));
    for (size_t c = 0; c < hair.chains.size(); ++c) {
        const HairChainRecord& chain = hair.chains[c];
        const uint32_t record = table + kChainSize * uint32_t(c);
        b.putU32(record + 8, 0xFFFFFFFFu);
        b.putU16(record + 12, chain.segmentCount.value_or(uint16_t(chain.segments.size())));
        b.putU16(record + 14, uint16_t(chain.links.size()));
        if (chain.segmentPointer) s.localPointers.push_back({record, uint32_t(b.size())});
        for (const HairSegmentRecord& seg : chain.segments) {
            const size_t at = b.size();
            b.zeros(kSegmentSize);
            b.putU32(at + 28, (uint32_t(seg.bone) << 16) | (seg.anchored ? 1u : 0u)).putU32(at + 32, seg.level);
        }
        if (chain.linkPointer) s.localPointers.push_back({record + 4, uint32_t(b.size())});
        for (const HairLinkRecord& link : chain.links) b.f32(link.length).u16(link.first).u16(link.second);
    }
    s.data = std::move(b).data();
}

DrmSection hairSection(const HairSection& hair) {
    DrmSection s;
    s.type = kRenderResource;
    s.subtype = hair.resourceType;
    s.id = hair.id;
    addHair(s, hair);
    return s;
}

} // namespace qz::testkit
