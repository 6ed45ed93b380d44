// The invariant check every fuzz target uses.
#pragma once

namespace qz::fuzz {

/// Traps when an invariant fails, which libFuzzer reports as a crash with
/// the input that caused it.
inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace qz::fuzz
