#pragma once

#include "support/script/ScriptAssembler.h"

#include <cstdint>
#include <vector>

// Seeded random script programs: classes whose code is drawn from every
// opcode with operands, pointers and texts that mostly make sense, for
// comparing two builds of the machine on the same programs. The same seed
// gives the same classes on every compiler and library (a generator of its
// own, no standard distributions).
namespace qz::testkit::script {

/// The uids of the instances a random program runs with, and their classes.
struct RandomInstance {
    int32_t uid = 0;
    uint32_t classId = 0;
    int program = 0; ///< 0: the program's classes, 1: its other classes
    /// Field values written over the defaults: {slot, word}.
    std::vector<std::pair<uint16_t, uint32_t>> fields;
};

/// One random program: its classes (the natives class first), for one
/// program in four a second set of classes with the same ids and other code
/// (an instance made from them runs the functions of the first set that call
/// it with its own program), the instances, and the handler started on the
/// first instance.
struct RandomProgram {
    std::vector<ClassDef> classes;
    std::vector<ClassDef> otherClasses;
    std::vector<RandomInstance> instances;
    int handler = 1;              ///< a handler number, or -2 (the class body) or -3 (the start handler)
    std::vector<int32_t> args;    ///< Number arguments of the start
};

/// Class ids of every random program.
inline constexpr uint32_t kRandomNatives = 200;  ///< "corebase": four natives
inline constexpr uint32_t kRandomBase = 101;     ///< the base class
inline constexpr uint32_t kRandomClass = 100;    ///< the class the program starts in
inline constexpr uint32_t kRandomRecord = 300;   ///< "cameraspline": record copies of 8 bytes

/// The program of `seed`. Code lengths, slots and loops are bounded so that
/// a program ends, faults or runs out of budget quickly.
RandomProgram randomProgram(uint64_t seed);

} // namespace qz::testkit::script
