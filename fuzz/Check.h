// The invariant checks the fuzz targets use.
#pragma once

#include <cstdio>

namespace qz::fuzz {

/// Traps when an invariant fails, which libFuzzer reports as a crash with
/// the input that caused it.
inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

/// As check, first printing `what` (the broken invariant's text) on stderr.
inline void checkThat(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    __builtin_trap();
}

} // namespace qz::fuzz
