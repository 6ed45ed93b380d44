# Precompiled headers (clang builds): the standard, GoogleTest, glm and Qt
# headers most translation units include are parsed once per group of
# targets compiled alike (one for the libraries, one for the test programs,
# one each for the few that differ) instead of once per file. In the
# sanitizer build parsing them is much of what a small file costs (gtest.h
# alone takes about two seconds). They hold system
# headers only: a project header in them would be included first into every
# file of the target, whether the file includes it or not.
#
# They are for builds without the compiler cache (CI's, from a fresh clone):
# a precompiled header holds the absolute paths of the headers in it, so
# every file compiled against it would miss the cache entries other
# checkouts made, and a cached header made in another checkout would point
# at that checkout's files. QZ_PCH is therefore off by default when ccache
# is in use (found, and CCACHE_DISABLE not set at configure time); turned on
# anyway, the targets with a precompiled header compile without ccache.
if(QZ_CCACHE_IN_USE)
  set(qz_pch_default OFF)
else()
  set(qz_pch_default ON)
endif()
option(QZ_PCH "Precompile the most included headers (clang only; default on without ccache)" ${qz_pch_default})

if(QZ_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QZ_PCH_ENABLED ON)
else()
  set(QZ_PCH_ENABLED OFF)
endif()

# The headers of every precompiled header: those most of the project's
# files include.
set(QZ_PCH_COMMON
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <filesystem> <functional>
  <map> <memory> <optional> <span> <stdexcept> <string> <string_view> <utility> <vector>
  <glm/vec3.hpp> <glm/geometric.hpp> <glm/mat4x4.hpp> <glm/gtc/matrix_transform.hpp>)

# The Qt widgets most of the launcher's files include.
set(QZ_PCH_QT <QCheckBox> <QComboBox> <QDateTime> <QHBoxLayout> <QLabel> <QLineEdit> <QPlainTextEdit>
  <QPushButton> <QString> <QTableWidget> <QTimer> <QVBoxLayout>)

# qz_precompile(TARGET HEADERS...): TARGET's files are compiled against a
# precompiled header of QZ_PCH_COMMON and HEADERS (a second call adds
# HEADERS to it). Nothing without QZ_PCH.
#
# Targets whose headers and compile settings are alike share one
# precompiled header (made once, by a target of its own, at the end of the
# configure: qz_pch_share), instead of each compiling the same system
# headers again: the libraries share one, the test programs another.
function(qz_precompile target)
  if(NOT QZ_PCH_ENABLED)
    return()
  endif()
  get_property(known GLOBAL PROPERTY QZ_PCH_TARGETS)
  if(NOT target IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY QZ_PCH_TARGETS ${target})
    set_property(GLOBAL PROPERTY QZ_PCH_HEADERS_${target} ${QZ_PCH_COMMON})
  endif()
  set_property(GLOBAL APPEND PROPERTY QZ_PCH_HEADERS_${target} ${ARGN})
endfunction()

# What of TARGET's compile settings a precompiled header depends on, in
# OUT (a sorted list): its own definitions, options and language settings,
# and the definitions and options its link closure passes on. A shared
# header is only used by targets whose settings are equal: clang refuses a
# header made with other language options (position-independent code,
# sanitizers), and a macro the header was made with would leak into files
# compiled without it. The project's own macros (QZ_...) are left out: no
# system header reads them and the header's own target defines none, so
# each user keeps its own (clang takes macros added on the command line).
function(qz_pch_settings target out)
  set(settings "")
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS POSITION_INDEPENDENT_CODE
      COMPILE_FEATURES CXX_STANDARD CXX_EXTENSIONS CXX_VISIBILITY_PRESET)
    get_target_property(values ${target} ${property})
    foreach(value IN LISTS values)
      list(APPEND settings "${property}=${value}")
    endforeach()
  endforeach()
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    # Private links of static libraries ($<LINK_ONLY:...>) pass nothing on
    # to compiles; directory markers (::@...) are not libraries.
    if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^::@")
      continue()
    endif()
    if(item MATCHES "\\$<")
      list(APPEND settings "LINK=${item}")
      continue()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS POSITION_INDEPENDENT_CODE COMPILE_FEATURES)
      get_target_property(values ${item} INTERFACE_${property})
      foreach(value IN LISTS values)
        list(APPEND settings "${property}=${value}")
      endforeach()
    endforeach()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  # Position-independent code: asked for by the target or a library it
  # links, or by its type (-fPIC for a library, -fPIE for a program).
  get_target_property(type ${target} TYPE)
  if(settings MATCHES "POSITION_INDEPENDENT_CODE=(ON|TRUE|1)(;|$)" OR type MATCHES "^(SHARED|MODULE)_LIBRARY$")
    if(type STREQUAL "EXECUTABLE")
      set(pic "PIC=EXECUTABLE")
    else()
      set(pic "PIC=LIBRARY")
    endif()
  else()
    set(pic "PIC=OFF")
  endif()
  list(FILTER settings EXCLUDE REGEX "^POSITION_INDEPENDENT_CODE=")
  # Compile features only matter where they ask for a later standard than
  # the project's (another -std).
  foreach(entry IN LISTS settings)
    if(entry MATCHES "^COMPILE_FEATURES=")
      list(REMOVE_ITEM settings "${entry}")
      if(entry MATCHES "^COMPILE_FEATURES=cxx_std_([0-9]+)$" AND NOT CMAKE_MATCH_1 EQUAL 98
          AND CMAKE_MATCH_1 GREATER CMAKE_CXX_STANDARD)
        list(APPEND settings "${entry}")
      endif()
    endif()
  endforeach()
  list(APPEND settings ${pic})
  # The fuzzers' coverage instrumentation (cmake/QzOptions.cmake): a
  # target's QZ_FUZZ_COVERAGE, or by its type.
  if(QZ_BUILD_FUZZ)
    get_target_property(coverage ${target} QZ_FUZZ_COVERAGE)
    if(coverage STREQUAL "coverage-NOTFOUND")
      if(type STREQUAL "EXECUTABLE")
        set(coverage OFF)
      else()
        set(coverage ON)
      endif()
    endif()
    if(coverage)
      list(APPEND settings "FUZZ_COVERAGE=ON")
    else()
      list(APPEND settings "FUZZ_COVERAGE=OFF")
    endif()
  endif()
  list(FILTER settings EXCLUDE REGEX "^COMPILE_DEFINITIONS=QZ_")
  list(FILTER settings EXCLUDE REGEX "=(values-NOTFOUND)?$")
  list(SORT settings)
  list(REMOVE_DUPLICATES settings)
  set(${out} "${settings}" PARENT_SCOPE)
endfunction()

# qz_pch_share(): gives each group of the targets qz_precompile named that
# have the same headers and settings one precompiled header, made by an
# object library of its own (qz_pch_1, qz_pch_2, ...) with the group's
# include directories and settings, less the project's macros; the group's
# targets reuse it. Run once, after every target is defined.
function(qz_pch_share)
  get_property(targets GLOBAL PROPERTY QZ_PCH_TARGETS)
  set(groups "")
  foreach(target IN LISTS targets)
    get_property(headers GLOBAL PROPERTY QZ_PCH_HEADERS_${target})
    qz_pch_settings(${target} settings)
    # The header's own target is an object library: a program made
    # position-independent (-fPIE) keeps a header of its own.
    if("PIC=EXECUTABLE" IN_LIST settings)
      target_precompile_headers(${target} PRIVATE ${headers})
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "")
      continue()
    endif()
    string(SHA1 key "${headers}|${settings}")
    if(NOT key IN_LIST groups)
      list(APPEND groups ${key})
      list(LENGTH groups number)
      set(pch qz_pch_${number})
      set(qz_pch_owner_${key} ${pch})
      set(source ${PROJECT_BINARY_DIR}/qz_pch/${pch}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// The target of a shared precompiled header.\n")
      add_library(${pch} OBJECT EXCLUDE_FROM_ALL ${source})
      # The first target's settings, which are the group's.
      set(first "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
      target_compile_definitions(${pch} PRIVATE "$<FILTER:${first},EXCLUDE,^QZ_>")
      target_compile_options(${pch} PRIVATE "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
      target_include_directories(${pch} PRIVATE "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
      foreach(property CXX_STANDARD CXX_EXTENSIONS CXX_VISIBILITY_PRESET)
        get_target_property(value ${target} ${property})
        if(NOT value STREQUAL "value-NOTFOUND")
          set_property(TARGET ${pch} PROPERTY ${property} ${value})
        endif()
      endforeach()
      foreach(entry IN LISTS settings)
        if(entry MATCHES "^COMPILE_FEATURES=(.*)$")
          target_compile_features(${pch} PRIVATE ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if("PIC=LIBRARY" IN_LIST settings)
        set_property(TARGET ${pch} PROPERTY POSITION_INDEPENDENT_CODE ON)
      endif()
      if("FUZZ_COVERAGE=OFF" IN_LIST settings)
        set_property(TARGET ${pch} PROPERTY QZ_FUZZ_COVERAGE OFF)
      endif()
      target_precompile_headers(${pch} PRIVATE ${headers})
      set_property(TARGET ${pch} PROPERTY CXX_COMPILER_LAUNCHER "")
    endif()
    target_precompile_headers(${target} REUSE_FROM ${qz_pch_owner_${key}})
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "")
  endforeach()
endfunction()
if(QZ_PCH_ENABLED)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qz_pch_share)
endif()
