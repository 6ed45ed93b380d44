#pragma once

#include "script/vm/Program.h"
#include "support/script/RandomProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Runs a program on the script machine the way the runtime drives it (a
// start, then resumes of a suspended machine with its step count reset) and
// digests everything a script can see on the way: the results, steps, waits
// and fault texts, every frame's function, pc, locals and stack, the fields,
// texts and properties of every instance, the queued state starts and every
// native and script call the machine made. The natives answer from their
// arguments and a call count alone, so a run depends on nothing else.
namespace qz::testkit::script {

/// How a program is run.
struct RunSetup {
    std::vector<RandomInstance> instances; ///< the first one is started
    int handler = 1;
    std::vector<int32_t> args; ///< Number arguments of the start
    int resumes = 5;           ///< resumes at most, while the machine stays busy
};

/// What a run left.
struct RunDigest {
    uint64_t digest = 0; ///< FNV-1a (64 bits) over the record of the run
    uint64_t steps = 0;  ///< instructions of every run together
    std::string error;   ///< the fault text the last run left, "" when none
};

/// Runs `setup` with its instances made from `programs` (by their index).
RunDigest runAndDigest(const std::vector<std::shared_ptr<const qz::script::vm::Program>>& programs,
                       const RunSetup& setup);

/// The program of `classes` read back through the class loader, as the game
/// loads it.
std::shared_ptr<qz::script::vm::Program> loadClasses(const std::vector<ClassDef>& classes);

/// randomProgram(seed) loaded and run.
RunDigest runRandomProgram(uint64_t seed);

} // namespace qz::testkit::script
