#include "support/scene/LitPrograms.h"

#include "support/scene/ShaderLib.h"
#include "support/scene/Sm3.h"

namespace qz::testkit::lit {
namespace {

using namespace sm3;

Src reg(uint8_t type, uint16_t number, uint8_t swz = kXyzw, uint8_t modifier = 0) {
    return Src{.type = type, .number = number, .swizzle = swz, .modifier = modifier};
}
Dst out(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }
uint8_t all(unsigned c) { return swizzle(c, c, c, c); }

constexpr uint8_t kXyz = 0x7, kX = 0x1, kY = 0x2, kZ = 0x4, kW = 0x8;
constexpr uint8_t kNegate = 1;
constexpr uint16_t kRsq = 7, kMin = 10, kMax = 11;
/// The first pixel constant of the six light slots, five a slot.
constexpr uint16_t kLightSlots = 178;

} // namespace

std::vector<uint8_t> vertexProgram() {
    Stream s(false);
    s.dcl(kUsagePosition, 0, out(kInput, 0))
        .dcl(kUsageNormal, 0, out(kInput, 1))
        .dcl(kUsageTexcoord, 0, out(kInput, 2))
        .dcl(kUsagePosition, 0, out(kOutput, 0))
        .dcl(kUsageTexcoord, 0, out(kOutput, 1))
        .dcl(kUsageTexcoord, 1, out(kOutput, 2))
        .dcl(kUsageTexcoord, 2, out(kOutput, 3));
    s.op({.opcode = kMul, .dst = out(kTemp, 0), .sources = {reg(kInput, 0, all(0)), reg(kConst, 0)}});
    for (unsigned c = 1; c < 4; ++c)
        s.op({.opcode = kMad,
              .dst = c == 3 ? out(kOutput, 0) : out(kTemp, 0),
              .sources = {reg(kInput, 0, all(c)), reg(kConst, uint16_t(c)), reg(kTemp, 0)}});
    s.op({.opcode = kMov, .dst = out(kOutput, 1), .sources = {reg(kInput, 2)}});
    s.op({.opcode = kMul, .dst = out(kTemp, 1, kXyz), .sources = {reg(kInput, 1, all(0)), reg(kConst, 4)}});
    for (unsigned c = 1; c < 3; ++c)
        s.op({.opcode = kMad,
              .dst = c == 2 ? out(kOutput, 2, kXyz) : out(kTemp, 1, kXyz),
              .sources = {reg(kInput, 1, all(c)), reg(kConst, uint16_t(4 + c)), reg(kTemp, 1)}});
    s.op({.opcode = kMul, .dst = out(kTemp, 2), .sources = {reg(kInput, 0, all(0)), reg(kConst, 4)}});
    for (unsigned c = 1; c < 4; ++c)
        s.op({.opcode = kMad,
              .dst = c == 3 ? out(kOutput, 3, kXyz) : out(kTemp, 2),
              .sources = {reg(kInput, 0, all(c)), reg(kConst, uint16_t(4 + c)), reg(kTemp, 2)}});
    return s.end().bytes();
}

std::vector<uint8_t> pixelProgram() {
    Stream s(true);
    s.def(out(kConst, 20), {0.3f, 0.3f, 0.3f, 0.0f})
        .def(out(kConst, 21), {1e-6f, 0.0f, 0.0f, 0.0f})
        .def(out(kConst, 22), {0.5f, 0.5f, 0.5f, 0.0f})
        .def(out(kConst, 23), {1.0f, 0.0f, 0.0f, 0.0f})
        .dcl(kUsageTexcoord, 0, out(kInput, 0))
        .dcl(kUsageTexcoord, 1, out(kInput, 1))
        .dcl(kUsageTexcoord, 2, out(kInput, 2))
        .dclSampler(0, kTexture2d);
    s.op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kInput, 0), reg(kSampler, 0)}})
        // n = v1 / sqrt(v1 . v1 + 1e-6)
        .op({.opcode = kDp3, .dst = out(kTemp, 1, kX), .sources = {reg(kInput, 1), reg(kInput, 1)}})
        .op({.opcode = kAdd, .dst = out(kTemp, 1, kX), .sources = {reg(kTemp, 1), reg(kConst, 21)}})
        .op({.opcode = kRsq, .dst = out(kTemp, 1, kX), .sources = {reg(kTemp, 1, all(0))}})
        .op({.opcode = kMul, .dst = out(kTemp, 1, kXyz), .sources = {reg(kInput, 1), reg(kTemp, 1, all(0))}})
        // the sun's share: max(0, n . -direction)
        .op({.opcode = kDp3, .dst = out(kTemp, 2, kX), .sources = {reg(kTemp, 1), reg(kConst, 209, kXyzw, kNegate)}})
        .op({.opcode = kMax, .dst = out(kTemp, 2, kX), .sources = {reg(kTemp, 2), reg(kConst, 20, all(3))}})
        // light = (ambient + sun colour x share) / 2 + the floor
        .op({.opcode = kMad, .dst = out(kTemp, 3), .sources = {reg(kConst, 212), reg(kTemp, 2, all(0)), reg(kConst, 15)}})
        .op({.opcode = kMad, .dst = out(kTemp, 3), .sources = {reg(kTemp, 3), reg(kConst, 22), reg(kConst, 20)}})
        .op({.opcode = kMov, .dst = out(kTemp, 7), .sources = {reg(kConst, 20, all(3))}});
    // Each light slot's light (rows 0-4 of its light table entry): colour x
    // max(0, 1 - d / reach) x its cone x max(0, n . l), half of it added.
    for (uint16_t slot = 0; slot < 6; ++slot) {
        const uint16_t c = uint16_t(kLightSlots + 5 * slot);
        s.op({.opcode = kAdd, .dst = out(kTemp, 4, kXyz), .sources = {reg(kConst, c), reg(kInput, 2, kXyzw, kNegate)}})
            .op({.opcode = kDp3, .dst = out(kTemp, 5, kX), .sources = {reg(kTemp, 4), reg(kTemp, 4)}})
            .op({.opcode = kAdd, .dst = out(kTemp, 5, kX), .sources = {reg(kTemp, 5), reg(kConst, 21)}})
            .op({.opcode = kRsq, .dst = out(kTemp, 5, kY), .sources = {reg(kTemp, 5, all(0))}})
            .op({.opcode = kMul, .dst = out(kTemp, 5, kZ), .sources = {reg(kTemp, 5, all(0)), reg(kTemp, 5, all(1))}})
            .op({.opcode = kMul, .dst = out(kTemp, 4, kXyz), .sources = {reg(kTemp, 4), reg(kTemp, 5, all(1))}})
            .op({.opcode = kMad, .dst = out(kTemp, 6, kX),
                 .sources = {reg(kTemp, 5, all(2)), reg(kConst, uint16_t(c + 2), all(0), kNegate), reg(kConst, 23, all(0))}})
            .op({.opcode = kMax, .dst = out(kTemp, 6, kX), .sources = {reg(kTemp, 6), reg(kConst, 20, all(3))}})
            .op({.opcode = kDp3, .dst = out(kTemp, 6, kY), .sources = {reg(kTemp, 4, kXyzw, kNegate), reg(kConst, uint16_t(c + 1))}})
            .op({.opcode = kMad, .dst = out(kTemp, 6, kY),
                 .sources = {reg(kTemp, 6, all(1)), reg(kConst, uint16_t(c + 3), all(0)), reg(kConst, uint16_t(c + 3), all(1))}})
            .op({.opcode = kMax, .dst = out(kTemp, 6, kY), .sources = {reg(kTemp, 6, all(1)), reg(kConst, 20, all(3))}})
            .op({.opcode = kMin, .dst = out(kTemp, 6, kY), .sources = {reg(kTemp, 6, all(1)), reg(kConst, 23, all(0))}})
            .op({.opcode = kDp3, .dst = out(kTemp, 6, kZ), .sources = {reg(kTemp, 1), reg(kTemp, 4)}})
            .op({.opcode = kMax, .dst = out(kTemp, 6, kZ), .sources = {reg(kTemp, 6, all(2)), reg(kConst, 20, all(3))}})
            .op({.opcode = kMul, .dst = out(kTemp, 6, kX), .sources = {reg(kTemp, 6, all(0)), reg(kTemp, 6, all(1))}})
            .op({.opcode = kMul, .dst = out(kTemp, 6, kX), .sources = {reg(kTemp, 6, all(0)), reg(kTemp, 6, all(2))}})
            .op({.opcode = kMad, .dst = out(kTemp, 7, kXyz),
                 .sources = {reg(kConst, uint16_t(c + 4)), reg(kTemp, 6, all(0)), reg(kTemp, 7)}});
    }
    s.op({.opcode = kMad, .dst = out(kTemp, 3, kXyz), .sources = {reg(kTemp, 7), reg(kConst, 22), reg(kTemp, 3)}})
        .op({.opcode = kMul, .dst = out(kColorOut, 0, kXyz), .sources = {reg(kTemp, 0), reg(kTemp, 3)}})
        .op({.opcode = kMov, .dst = out(kColorOut, 0, kW), .sources = {reg(kTemp, 0)}});
    return s.end().bytes();
}

std::vector<ModelShaderLib> libraries() {
    ModelShaderLib vertex{.id = kVertexLibrary, .kind = 0, .slots = std::vector<std::optional<ShaderLibRecord>>(kVertexSlot + 1)};
    vertex.slots[kVertexSlot] = ShaderLibRecord{.id = 1, .key = kVertexKey, .code = vertexProgram()};
    ModelShaderLib pixel{.id = kPixelLibrary, .kind = 1, .slots = std::vector<std::optional<ShaderLibRecord>>(kPixelSlot + 1)};
    pixel.slots[kPixelSlot] = ShaderLibRecord{.id = 2, .key = kPixelKey, .code = pixelProgram()};
    return {vertex, pixel};
}

MaterialSection& useLit(MaterialSection& material) {
    material.vertexLibrary = kVertexLibrary;
    material.pixelLibrary = kPixelLibrary;
    return material;
}

} // namespace qz::testkit::lit
