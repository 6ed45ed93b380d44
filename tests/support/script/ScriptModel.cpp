#include "support/script/ScriptModel.h"

#include "support/archive/Bytes.h"
#include "support/level/LevelUnit.h"
#include "support/level/LevelUnitGeneral.h"

namespace qz::testkit::script {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kObjectType = 11;
constexpr uint32_t kBaseId = 100;
constexpr uint32_t kModelDtpId = 101;
constexpr uint32_t kBaseHeader = 256;
constexpr uint32_t kBlockSize = 128;
constexpr uint32_t kStateSize = 40;
constexpr uint32_t kTransitionSize = 52;

void local(DrmSection& s, uint32_t slot, uint32_t target) { s.localPointers.emplace_back(slot, target); }

uint32_t here(Bytes& b) {
    b.align(4);
    return uint32_t(b.size());
}

void writeGraph(Bytes& b, DrmSection& s, uint32_t g, const GraphRecord& graph) {
    b.putU16(g + 2, graph.dataKind);
    b.putU16(g + 4, graph.marker);
    const uint32_t states = here(b);
    b.zeros(kStateSize * graph.states.size());
    const uint32_t transitions = here(b);
    b.zeros(kTransitionSize * graph.transitions.size());
    b.u32(0); // keeps a run from reaching the section's end by accident
    // The header's run slots point at a slot that points at the first record.
    const uint32_t stateSlot = here(b);
    b.u32(0);
    const uint32_t transitionSlot = here(b);
    b.u32(0);
    local(s, g + 0x30, stateSlot);
    local(s, stateSlot, states);
    local(s, g + 0x34, transitionSlot);
    local(s, transitionSlot, transitions);
    if (graph.initialState) local(s, g + 0x2C, states + kStateSize * uint32_t(*graph.initialState));

    for (size_t i = 0; i < graph.transitions.size(); ++i) {
        const GraphTransitionRecord& t = graph.transitions[i];
        const uint32_t at = transitions + kTransitionSize * uint32_t(i);
        b.putU16(at, t.tag).putU16(at + 2, t.id).putU32(at + 4, t.flags).putU8(at + 9, t.clip);
        b.putF32(at + 0x0C, t.timeThreshold).putF32(at + 0x10, t.amountThreshold);
        if (t.target >= 0) local(s, at + 0x14, states + kStateSize * uint32_t(t.target));
        if (t.target == -2) local(s, at + 0x14, g);
        b.putU32(at + 0x1C, t.eventCount.value_or(uint32_t(t.events.size())));
        if (t.eventPointer && (!t.events.empty() || t.eventCount)) {
            const uint32_t list = here(b);
            for (uint32_t e : t.events) b.u32(e);
            local(s, at + 0x20, list);
        }
    }
    for (size_t i = 0; i < graph.states.size(); ++i) {
        const GraphStateRecord& st = graph.states[i];
        const uint32_t at = states + kStateSize * uint32_t(i);
        b.putU16(at, st.tag).putU16(at + 2, st.id).putU16(at + 4, st.flags).putU8(at + 7, st.clip).putU32(at + 8, st.word);
        b.putU32(at + 0x14, st.count.value_or(uint32_t(st.transitions.size())));
        if (st.listPointer && (!st.transitions.empty() || st.count)) {
            const uint32_t list = here(b);
            b.zeros(4 * st.transitions.size());
            for (size_t k = 0; k < st.transitions.size(); ++k)
                if (st.transitions[k] >= 0)
                    local(s, list + 4 * uint32_t(k), transitions + kTransitionSize * uint32_t(st.transitions[k]));
            local(s, at + 0x18, list);
        }
    }
}

void writeTuning(Bytes& b, DrmSection& s, uint32_t p, const SwitchTuning& tuning) {
    if (tuning.resetFrames) {
        const uint32_t r = here(b);
        b.zeros(16);
        b.putU8(r + 4, tuning.resetFlags).putF32(r + 12, *tuning.resetFrames);
        const uint32_t q = here(b);
        b.u32(0);
        local(s, q, r);
        local(s, p + 52, q);
    }
    if (tuning.useDistance) {
        const uint32_t u = here(b);
        b.zeros(72);
        b.putF32(u + 68, *tuning.useDistance);
        b.putU32(p + 120, 1);
        local(s, p + 116, u);
    }
}

} // namespace

DrmFile scriptModelDrm(const ScriptModel& model) {
    DrmFile file;
    DrmSection object;
    object.type = kObjectType;
    object.id = 1;
    object.data = Bytes().u32(kBaseId).u32(0).data();
    object.fifthList.push_back({0, kDtpData});
    file.sections.push_back(std::move(object));

    DrmSection base;
    base.type = kDtpData;
    base.id = kBaseId;
    Bytes b;
    b.padTo(kBaseHeader);
    b.putU32(0, model.flags);
    b.putU32(84, uint32_t(model.animations.size()));
    if (!model.animations.empty()) {
        const uint32_t records = here(b);
        b.zeros(12 * model.animations.size());
        local(base, 88, records);
        for (size_t k = 0; k < model.animations.size(); ++k) {
            b.putU16(records + 12 * k, uint16_t(model.animations[k].id));
            const uint32_t name = uint32_t(b.size());
            b.str(model.animations[k].name);
            local(base, records + 12 * uint32_t(k) + 8, name);
        }
    }
    if (model.skeletonResource) {
        b.putU16(160, 1);
        const uint32_t list = here(b);
        b.u32(kModelDtpId);
        base.fifthList.push_back({list, kDtpData});
        local(base, 164, list);
    }
    if (model.dataBlock && (model.graph || model.tuning)) {
        const uint32_t p = here(b);
        b.zeros(kBlockSize);
        local(base, 200, p);
        if (model.graph) writeGraph(b, base, p, *model.graph);
        if (model.tuning) writeTuning(b, base, p, *model.tuning);
    }
    base.data = std::move(b).data();
    file.sections.push_back(std::move(base));

    if (model.skeletonResource) {
        ModelDtp dtp;
        dtp.sectionId = kModelDtpId;
        dtp.resourceId = *model.skeletonResource;
        dtp.segments = model.bones;
        file.sections.push_back(modelDtpSection(dtp));
    }
    for (const ModelAnimation& a : model.animations)
        if (a.clip) file.sections.push_back(animationDrmSection(uint32_t(uint16_t(a.id)), *a.clip));
    return file;
}

std::vector<uint8_t> writeScriptModel(const ScriptModel& model) { return writeDrm(scriptModelDrm(model)); }

std::vector<uint8_t> introDataBytes(const IntroData& data) {
    Bytes b;
    b.padTo(data.size);
    if (data.tag && data.size >= 8) b.putU32(0, 1029).putU16(4, 1).putU16(6, *data.tag);
    if (data.size >= 72) {
        b.putU8(48, data.shape).putF32(52, data.extents.x).putF32(56, data.extents.y).putF32(60, data.extents.z);
        b.putF32(64, data.radius).putU8(68, data.oneSided ? 1 : 0);
    }
    if (data.graphStart && data.size >= 64) b.putU32(60, uint32_t(*data.graphStart));
    return std::move(b).data();
}

DrmFile scriptUnitDrm(const ScriptUnit& unit) {
    DrmSection dataSection;
    dataSection.type = kDtpData;
    dataSection.id = 900;
    Bytes data;
    data.u32(0); // no record starts at offset 0
    LevelUnitRecord record;
    record.unitOrigin = unit.origin;
    for (const UnitIntro& intro : unit.intros) {
        IntroRecord r = intro.record;
        if (intro.data) {
            data.align(4);
            r.dtp = Place{kIntroDataSection, uint32_t(data.size())};
            data.raw(introDataBytes(*intro.data));
        }
        record.introsA.push_back(std::move(r));
    }
    dataSection.data = std::move(data).data();
    // Script sections laid out after the general and the data section.
    Assembly scripts = assemble(unit.classes, {DrmSection{}, DrmSection{}});
    record.sections.push_back(std::move(dataSection));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) record.sections.push_back(std::move(scripts.file.sections[i]));
    return composeLevelUnit(record).file;
}

std::vector<uint8_t> writeScriptUnit(const ScriptUnit& unit) { return writeDrm(scriptUnitDrm(unit)); }

} // namespace qz::testkit::script
