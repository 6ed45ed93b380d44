#pragma once

// The sample install's movies (in the game directory's "Movies"), the title
// theme the main menu plays and the unit the front end's world stands in.

#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

namespace sample {
/// The title theme: 2 s of stereo at 22050 Hz, looping from its start.
inline constexpr const char* kTitleTheme = "pc-w\\audio\\streams\\music\\cairnrunner_deepmarch_main_theme.mul";
inline constexpr uint32_t kTitleThemeSamples = 44100;
/// The main menu's background movie: 60 frames at 30 fps (2 s) with one
/// stereo audio track (id 0) at 22050 Hz.
inline constexpr const char* kMenuMovie = "Movies/medsea_loop.bik";
inline constexpr uint32_t kMenuMovieFrames = 60;
/// The new game's movie and the intro movie: 15 frames each, with sound.
inline constexpr const char* kExplodeMovie = "Movies/explode.bik";
inline constexpr const char* kIntroMovieFile = "Movies/intro.bik";
inline constexpr uint32_t kShortMovieFrames = 15;
/// The unit the front end runs its world in (the first chapter's start
/// unit): a bare 40 x 40 floor.
inline constexpr const char* kFrontEndUnit = "l3_main_bedroom";
} // namespace sample

/// Adds the title theme and the front end's unit to the archives and the
/// three movies beside them.
void addSampleMovies(SampleInstall& install);

} // namespace qz::testkit
