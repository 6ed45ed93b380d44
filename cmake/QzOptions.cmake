# Compiler settings shared by every target of the project.

find_program(QZ_CCACHE ccache)
if(QZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${QZ_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${QZ_CCACHE}")
endif()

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

if(QZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QZ_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QZ_BUILD_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # Every library is instrumented for coverage; the fuzz targets add the
  # libFuzzer driver themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library of the project includes its headers from src/ ("vrx/Drm.h").
set(QZ_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

find_package(ZLIB REQUIRED)
find_package(glm REQUIRED)
