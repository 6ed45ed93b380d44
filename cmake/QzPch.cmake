# Precompiled headers (clang builds): the standard, GoogleTest, glm and Qt
# headers most translation units include are parsed once per target instead
# of once per file. In the sanitizer build parsing them is much of what a
# small file costs (gtest.h alone takes about two seconds). They hold system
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
function(qz_precompile target)
  if(NOT QZ_PCH_ENABLED)
    return()
  endif()
  get_target_property(headers ${target} PRECOMPILE_HEADERS)
  if(headers)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${QZ_PCH_COMMON} ${ARGN})
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "")
endfunction()
