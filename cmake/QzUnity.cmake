# Unity builds of the test programs, the test kit and the benchmarks: their
# files are compiled in batches, each batch one translation unit that
# includes its files in turn, so that the headers they share (GoogleTest,
# the World and the kit's fixtures, which take seconds each under the
# sanitizers) are parsed once per batch instead of once per file.
#
# For builds without the compiler cache (CI's, from a fresh clone), like the
# precompiled headers: with the cache, a change to one file would compile
# its whole batch again. A file that cannot share a translation unit with
# the others of its target (its file-local names clash with theirs) sets
# SKIP_UNITY_BUILD_INCLUSION.
option(QZ_UNITY "Compile the test programs, the test kit and the benchmarks in batches (default on without ccache)"
  ${qz_pch_default})

# Files per batch: enough that the shared headers are parsed a few times
# per program, few enough that a large program still compiles on several
# processors.
set(QZ_UNITY_BATCH 8)

# qz_unity(TARGET): TARGET's files compile in batches. Nothing without QZ_UNITY.
function(qz_unity target)
  if(QZ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_BATCH})
  endif()
endfunction()
