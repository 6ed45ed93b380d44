#include "support/sample/Feedback.h"

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"

namespace qz::testkit {
namespace {

std::size_t patternSize(const PadshockPatternSpec& p) {
    std::size_t size = 96;
    for (const PadshockChannelSpec& c : p.channels) size += 20 + 8 * c.keys.size();
    return size;
}

void writePattern(Bytes& out, const PadshockPatternSpec& p) {
    out.zeros(8);
    std::string name = p.name.substr(0, 64);
    out.str(name, false).zeros(64 - name.size());
    out.u32(uint32_t(p.channels.size())).u32(p.loopWord).f32(p.loopStart).f32(p.loopEnd);
    out.zeros(8);
    for (const PadshockChannelSpec& c : p.channels) {
        out.u32(uint32_t(c.keys.size())).u32(c.kind).u32(0).f32(c.bias).f32(c.scale);
        for (const auto& [time, value] : c.keys) out.f32(time).f32(value);
    }
}

} // namespace

std::vector<uint8_t> writePadshockLibrary(const std::vector<PadshockPatternSpec>& patterns,
                                          std::optional<uint32_t> count) {
    Bytes out;
    out.u32(0).u32(count.value_or(uint32_t(patterns.size())));
    std::size_t at = 8 + 8 * patterns.size();
    for (const PadshockPatternSpec& p : patterns) {
        out.u32(0).u32(uint32_t(at));
        at += patternSize(p);
    }
    for (const PadshockPatternSpec& p : patterns) writePattern(out, p);
    return std::move(out).data();
}

std::vector<uint8_t> writeShakeRecord(const ShakeRecordSpec& record) {
    Bytes out;
    for (const ShakeChannelSpec& c : record.channels)
        out.raw(c.envelope).f32(c.amplitude).f32(c.period).f32(c.noise);
    out.f32(record.tailA).f32(record.tailB).u32(record.flag);
    return std::move(out).data();
}

std::vector<uint8_t> writeCameraShakeFile(const std::vector<ShakeSectionSpec>& sections) {
    DrmFile file;
    for (const ShakeSectionSpec& s : sections) {
        DrmSection& section = file.sections.emplace_back();
        section.type = s.type;
        section.id = s.id;
        section.data = s.data;
    }
    return writeDrm(file);
}

} // namespace qz::testkit
