#pragma once

#include <cstdint>
#include <vector>

namespace qz::scene {

/// One of the game's compiled shader programs, named by materials by key.
struct ShaderProgram {
    uint64_t key = 0;  ///< unique within a scene
    uint64_t kind = 0; ///< low byte: kind of the shader library it came from
    std::vector<uint8_t> bytecode; ///< Direct3D 9 shader byte code as stored
};

} // namespace qz::scene
