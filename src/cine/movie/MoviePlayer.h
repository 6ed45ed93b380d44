#pragma once

// Playing one movie file in a window: the 2D renderer, the audio device,
// the player loop, the subtitles and the screenshot.

#include "cine/movie/MoviePlay.h"

#include <filesystem>

struct SDL_Window;

namespace qz::app {

/// Plays `path` in `window` (which stays the caller's) until its end, the
/// frame limit or the user's skip. Makes a 2D renderer on the window (vsync
/// on, the movie's size as a letterboxed logical size), a streaming texture
/// for the video, a texture of the UI atlas when `options.ui` is given (the
/// debug font when that fails or there is none) and, when the decoder has a
/// selected track and the audio subsystem is initialised, an audio device
/// with the track's rate and channels, whose played position is then the
/// clock. At the frame limit with a screenshot path, the drawn picture is
/// written there as PPM (P6) and not presented. Throws std::runtime_error
/// with the decoder's texts, "SDL_CreateRenderer: <text>", "SDL_CreateTexture:
/// <text>", "screenshot: <text>" or "screenshot: cannot write <path>";
/// everything it made is released on every path.
MoviePlayStats playMovieFile(SDL_Window* window, const std::filesystem::path& path, const MoviePlayOptions& options);

} // namespace qz::app
