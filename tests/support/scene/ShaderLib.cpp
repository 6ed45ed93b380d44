#include "support/scene/ShaderLib.h"

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/scene/Sm3.h"

#include <algorithm>

namespace qz::testkit {

std::vector<uint8_t> writeShaderLib(uint32_t kind, const std::vector<std::optional<ShaderLibRecord>>& slots) {
    Bytes b;
    b.u32(kind).u32(uint32_t(4 * slots.size())).u32(0);
    const size_t table = b.size();
    b.zeros(4 * slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) {
            b.putU32(table + 4 * i, 0xFFFFFFFFu);
            continue;
        }
        const ShaderLibRecord& r = *slots[i];
        b.putU32(table + 4 * i, uint32_t(b.size() - 4));
        const uint16_t size = r.recordSize.value_or(uint16_t(16 + r.code.size()));
        b.u32(r.id).u32(uint32_t(r.extra) << 16 | size).u64(r.key).raw(r.code);
    }
    return std::move(b).data();
}

} // namespace qz::testkit

namespace qz::testkit::survey {
namespace {

using namespace sm3;

Src src(uint8_t type, uint16_t number, uint8_t swz = kXyzw) { return Src{.type = type, .number = number, .swizzle = swz}; }
Dst dst(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }

constexpr uint8_t kBlendIndices = 2;
constexpr uint8_t kLabelRegister = 18;
constexpr uint16_t kTexbem = 67;

std::vector<uint8_t> skinned() {
    Stream s(false);
    s.ctab({.constants = {{.name = "WorldViewProj", .registerIndex = 0, .registerCount = 4},
                          {.name = "Bones", .registerIndex = 16, .registerCount = 48}}})
        .dcl(kUsagePosition, 0, dst(kInput, 0))
        .dcl(kBlendIndices, 0, dst(kInput, 1))
        .dcl(kUsagePosition, 0, dst(kOutput, 0))
        .dcl(kUsageTexcoord, 1, dst(kOutput, 1))
        .defi(dst(kConstInt, 0), {2, 0, 1, 0})
        .op({.opcode = kMova, .dst = dst(kAddress, 0, 0x1), .sources = {src(kInput, 1, swizzle(0, 0, 0, 0))}})
        .op({.opcode = kM4x4, .dst = dst(kOutput, 0), .sources = {src(kInput, 0), src(kConst, 0)}})
        .op({.opcode = kMov,
             .dst = dst(kTemp, 5),
             .sources = {Src{.type = kConst, .number = 16, .relative = Address{}}}})
        .op({.opcode = kLoopOp, .sources = {src(kLoop, 0), src(kConstInt, 0)}})
        .op({.opcode = kAdd, .dst = dst(kTemp, 5), .sources = {src(kTemp, 5), src(kConst, 1)}})
        .op({.opcode = kEndloop})
        .op({.opcode = kMov, .dst = dst(kOutput, 1), .sources = {src(kTemp, 5)}});
    return s.end().bytes();
}

std::vector<uint8_t> constantsOnly() {
    return Stream(false).dcl(kUsagePosition, 0, dst(kInput, 0)).def(dst(kConst, 4), {1, 0, 0, 1}).end().bytes();
}

std::vector<uint8_t> calls() {
    return Stream(false)
        .op({.opcode = kNop})
        .op({.opcode = kCall, .sources = {src(kLabelRegister, 0)}})
        .op({.opcode = kRet})
        .op({.opcode = kLabel, .sources = {src(kLabelRegister, 0)}})
        .op({.opcode = kRet})
        .end()
        .bytes();
}

std::vector<uint8_t> lit() {
    Stream s(true);
    s.ctab({.target = "ps_3_0",
            .version = 0xFFFF0300,
            .constants = {{.name = "DiffuseMap", .registerSet = 3, .registerIndex = 0, .registerCount = 1},
                          {.name = "Tint", .registerSet = 2, .registerIndex = 2, .registerCount = 1}}})
        .dcl(kUsageTexcoord, 0, dst(kInput, 0))
        .dclSampler(0, kTexture2d)
        .dclSampler(1, kTextureCube)
        .dcl(0, 0, dst(kMisc, 1))
        .op({.opcode = kTexld, .dst = dst(kTemp, 0), .sources = {src(kInput, 0), src(kSampler, 0)}})
        .op({.opcode = kTexkill, .dst = dst(kTemp, 0)})
        .op({.opcode = kTexkill, .dst = dst(kTemp, 1)})
        .op({.opcode = kTexbem, .dst = dst(kTemp, 2), .sources = {src(kTemp, 0)}})
        .op({.opcode = kSetp, .dst = dst(kPredicate, 0), .sources = {src(kTemp, 0), src(kConst, 2)}, .control = 4})
        .op({.opcode = kMov,
             .dst = dst(kTemp, 1),
             .predicate = src(kPredicate, 0, swizzle(0, 0, 0, 0)),
             .sources = {src(kConst, 2)}})
        .op({.opcode = kMov, .dst = dst(kColorOut, 0), .sources = {src(kTemp, 0)}});
    return s.end().bytes();
}

/// Other bytes under kLit's hash.
std::vector<uint8_t> litImpostor() {
    return Stream(true).op({.opcode = kMov, .dst = dst(kColorOut, 0), .sources = {src(kConst, 0)}}).end().bytes();
}

std::optional<ShaderLibRecord> record(uint32_t id, uint64_t hash, std::vector<uint8_t> code) {
    ShaderLibRecord r;
    r.id = id;
    r.key = hash;
    r.code = std::move(code);
    return r;
}

DrmSection library(uint32_t id, uint32_t kind, const std::vector<std::optional<ShaderLibRecord>>& slots) {
    DrmSection section;
    section.type = 9;
    section.id = id;
    section.data = writeShaderLib(kind, slots);
    return section;
}

DrmFile librariesFile() {
    std::optional<ShaderLibRecord> damaged = record(1, kLit, program(kLit));
    damaged->recordSize = 0xFFF0;
    DrmSection general;
    general.id = 1;
    general.data.assign(16, 0);
    DrmFile file;
    file.sections = {library(700, 0, {record(1, kSkinned, program(kSkinned)), std::nullopt,
                                      record(2, kConstantsOnly, program(kConstantsOnly))}),
                     general, library(701, 1, {record(3, kLit, program(kLit))}), library(702, 1, {damaged})};
    return file;
}

DrmFile sharedFile() {
    DrmFile file;
    file.sections = {library(800, 1, {record(3, kLit, program(kLit)), record(4, kLit, litImpostor()),
                                      record(5, kDamaged, program(kDamaged))}),
                     library(801, 0, {record(2, kConstantsOnly, program(kConstantsOnly)),
                                      record(6, kCalls, program(kCalls))})};
    return file;
}

} // namespace

std::vector<uint8_t> program(uint64_t hash) {
    switch (hash) {
    case kSkinned: return skinned();
    case kConstantsOnly: return constantsOnly();
    case kCalls: return calls();
    case kLit: return lit();
    case kDamaged: return {0x00, 0x03, 0xFF, 0xFF, 0x01, 0x00};
    default: return {};
    }
}

std::vector<ArchiveRecord> records() {
    const std::string notes = "notes on the survey's shader libraries\n";
    std::vector<uint8_t> cut = writeDrm(librariesFile());
    cut.resize(30);
    std::vector<uint8_t> cutContainer(24, 0);
    std::copy_n("CDRM", 4, cutContainer.begin());
    cutContainer[8] = 5; // five blocks announced, none there
    std::vector<uint8_t> tiny(12, 0);
    tiny[0] = 19;
    return {{kLibraries, writeDrm(librariesFile())},
            {kShared, packCdrm(writeDrm(sharedFile()), 256)},
            {kNotes, std::vector<uint8_t>(notes.begin(), notes.end())},
            {kCut, cut},
            {kCutContainer, cutContainer},
            {kTiny, tiny}};
}

} // namespace qz::testkit::survey
