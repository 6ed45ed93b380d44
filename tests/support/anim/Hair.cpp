#include "support/anim/Hair.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

namespace {

constexpr uint8_t kRenderResource = 12;
constexpr uint32_t kHeaderAt = 16;
constexpr uint32_t kTableAt = 24;
constexpr uint32_t kChainSize = 20;
constexpr uint32_t kSegmentSize = 48;

} // namespace

DrmSection hairSection(const HairSection& hair) {
    DrmSection s;
    s.type = kRenderResource;
    s.subtype = hair.resourceType;
    s.id = hair.id;
    Bytes b;
    b.zeros(kTableAt + kChainSize * hair.chains.size());
    s.localPointers.push_back({12, kHeaderAt});
    s.localPointers.push_back({kHeaderAt, kTableAt});
    b.putU32(kHeaderAt + 4, hair.chainCount.value_or(uint32_t(hair.chains.size())));
    for (size_t c = 0; c < hair.chains.size(); ++c) {
        const HairChainRecord& chain = hair.chains[c];
        const uint32_t record = kTableAt + kChainSize * uint32_t(c);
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
    return s;
}

} // namespace qz::testkit
