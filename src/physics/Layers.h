#pragma once

#include <array>
#include <cstdint>

namespace qz::physics {

/// Object layers of the physics scene. Two bodies collide only when their
/// layers form one of twelve pairs: (1,2) (2,2) (1,3) (2,3) (2,4) (3,4)
/// (2,5) (1,6) (2,6) (3,6) (4,6) (6,6).
enum ObjectLayer : uint8_t {
    kLayerNone = 0,    ///< hinge-driven bodies, shapeless jointed parts: collide with nothing
    kLayerWorld = 1,   ///< static unit triangles and kinematic collision pieces
    kLayerLoose = 2,   ///< loose pieces of broken objects, ragdoll bones
    kLayerVehicle = 3, ///< motorcycles
    kLayerJointed = 4, ///< jointed parts with a collision shape
    kLayerActor = 5,   ///< the player's capsule
    kLayerDriven = 6,  ///< joint-driven bodies of uber objects
};

inline constexpr unsigned kLayerCount = 7;

/// Per layer, the layers it collides with, one bit per layer.
inline constexpr std::array<uint8_t, kLayerCount> kLayerMasks = {0x00, 0x4C, 0x7E, 0x56, 0x4C, 0x04, 0x5E};

/// True when bodies of layers a and b collide.
constexpr bool layersCollide(unsigned a, unsigned b) {
    return a < kLayerCount && b < kLayerCount && (kLayerMasks[a] >> b & 1) != 0 && (kLayerMasks[b] >> a & 1) != 0;
}

/// Body user data: a loose piece kicked and not yet released; against the
/// static world it keeps only contacts whose normal is within about 25
/// degrees of vertical.
inline constexpr uint64_t kUserDataKicked = 1;

} // namespace qz::physics
