#pragma once

#include "support/scene/Material.h"
#include "support/scene/ModelFile.h"

#include <cstdint>
#include <vector>

namespace qz::testkit::lit {

// The sample install's shader programs: one shader-model-3 pair that draws
// a textured surface lit by the sun, the ambient colour and the lights of
// its object's six light slots, written with
// the sm3 assembler and kept in two shader libraries that the files of the
// tour's units, objects and figures carry, each file its own copy (a scene
// finds the first library of an id in the files it loaded; all copies are
// the same bytes).

/// Section ids of the two libraries a lit material names.
inline constexpr uint32_t kVertexLibrary = 9100;
inline constexpr uint32_t kPixelLibrary = 9101;
/// The libraries' slots of the programs (the slots a material's programs
/// are taken from).
inline constexpr unsigned kVertexSlot = 32;
inline constexpr unsigned kPixelSlot = 6;
/// The programs' 64-bit keys.
inline constexpr uint64_t kVertexKey = 0x53565449'4C504D53ull; // "SMPLITVS"
inline constexpr uint64_t kPixelKey = 0x53505449'4C504D53ull;  // "SMPLITPS"

/// vs_3_0: dcl of v0 position, v1 normal, v2 texcoord0; o0 position, o1
/// texcoord0, o2 texcoord1, o3 texcoord2. o0 = c0 v0.x + c1 v0.y + c2 v0.z +
/// c3 v0.w (c0-c3 the columns of view-projection x model), o1 = v2, o2.xyz =
/// c4 v1.x + c5 v1.y + c6 v1.z (the normal through the model matrix's
/// columns c4-c6), o3.xyz = c4 v0.x + c5 v0.y + c6 v0.z + c7 v0.w (the world
/// position).
std::vector<uint8_t> vertexProgram();

/// ps_3_0: dcl of v0 texcoord0, v1 texcoord1, v2 texcoord2 and a 2D sampler
/// s0; def c20 = (0.3, 0.3, 0.3, 0), c21 = (1e-6, 0, 0, 0), c22 = (0.5, 0.5,
/// 0.5, 0), c23 = (1, 0, 0, 0). With n = v1 / sqrt(v1 . v1 + 1e-6), the
/// sampled colour t = s0 at v0 and, for each light slot k = 0..5 with its
/// five constants r0..r4 = c(178 + 5k)..c(182 + 5k) (apex, direction,
/// reach terms, cone terms, colour), L = r0 - v2, d = sqrt(L . L + 1e-6),
/// l = L / d: P = sum of r4 max(0, 1 - d r2.x) clamp(-l . r1 r3.x + r3.y,
/// 0, 1) max(0, n . l); oC0.xyz = t ((c15 + c212 max(0, n . -c209) + P) c22
/// + c20), oC0.w = t.w (c15 the ambient colour, c209 the sun's direction,
/// c212 its colour).
std::vector<uint8_t> pixelProgram();

/// The vertex library (kind 0, 33 slots, the program in slot 32) and the
/// pixel library (kind 1, 7 slots, the program in slot 6).
std::vector<ModelShaderLib> libraries();

/// `material` drawn with the lit pair: its vertex and pixel library ids.
MaterialSection& useLit(MaterialSection& material);

} // namespace qz::testkit::lit
