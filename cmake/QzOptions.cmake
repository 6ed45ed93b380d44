# Compiler settings shared by every target of the project.

# ccache with the checkout as its base directory, and debug information that
# names the sources relative to it: a compile's cache entry then does not
# depend on where the checkout is (with -g, ccache otherwise keys every entry
# by the build's absolute directory), so clones and work trees share what
# any of them compiled. Debuggers find the sources from the checkout's root.
find_program(QZ_CCACHE ccache)
# Whether compiles go through the cache (ccache found and CCACHE_DISABLE
# unset at configure time); cmake/QzPch.cmake decides on it.
set(QZ_CCACHE_IN_USE OFF)
if(QZ_CCACHE AND ("$ENV{CCACHE_DISABLE}" STREQUAL "" OR "$ENV{CCACHE_DISABLE}" MATCHES "^(0|[Ff]alse|[Nn]o)$"))
  set(QZ_CCACHE_IN_USE ON)
endif()
if(QZ_CCACHE)
  set(qz_ccache_launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${QZ_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${qz_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qz_ccache_launcher})
endif()
add_compile_options("-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)

# lld links the large sanitizer-instrumented test programs in about half the
# time of the default linker.
find_program(QZ_LLD ld.lld)
if(QZ_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The build's footprint on disk (a sanitizer build holds some 200 linked
# programs): archives list their members' object files instead of copying
# them, and programs leave out the sections nothing reaches (the unused
# inline functions and template instances of every object they pull in).
foreach(qz_lang C CXX)
  set(CMAKE_${qz_lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${qz_lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
set(qz_is_program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
add_link_options("$<${qz_is_program}:-Wl,--gc-sections>")

if(QZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A sanitizer or fuzz build links its programs at a fixed address:
# position-independent ones carry a relocation for every pointer of the
# sanitizers' tables, a fifth of their size. Their line tables (what the
# sanitizers' reports read) are stored compressed, another fifth. The build
# users run (scripts/run's) keeps position-independent programs.
if(QZ_SANITIZE OR QZ_BUILD_FUZZ)
  add_link_options("$<${qz_is_program}:-no-pie>"
                   "$<${qz_is_program}:-Wl,--compress-debug-sections=zlib>")
endif()

if(QZ_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QZ_BUILD_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # Every library is instrumented for coverage, and so are the fuzz targets,
  # which add the libFuzzer driver themselves. Other programs' own files (the
  # tests', the benchmarks', the tools' main files) are not: nothing reads
  # their counters, and the instrumentation is about a quarter of a
  # sanitizer build's compile time of a test file. A target's QZ_FUZZ_COVERAGE
  # (ON or OFF) decides for it instead: qz_add_fuzzer sets it ON, and a shared
  # precompiled header takes its group's (cmake/QzPch.cmake).
  set(qz_fuzz_coverage "$<IF:$<STREQUAL:$<TARGET_PROPERTY:QZ_FUZZ_COVERAGE>,>,$<NOT:${qz_is_program}>,$<BOOL:$<TARGET_PROPERTY:QZ_FUZZ_COVERAGE>>>")
  add_compile_options("$<${qz_fuzz_coverage}:-fsanitize=fuzzer-no-link>")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library of the project includes its headers from src/ ("vrx/Drm.h").
set(QZ_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

find_package(ZLIB REQUIRED)
find_package(glm REQUIRED)
