#pragma once

// Screenshots of the game program: the end-of-run frame of a "--frames" run
// and the numbered shots of a "--cine-shots" cinematic, both binary PPM.

#include "render/RenderCommon.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace qz::render {
class Renderer;
}

namespace qz::app {

struct Options;

/// Writes `image` as a binary PPM ("P6\n", width, " ", height, "\n255\n",
/// the bytes as held), replacing any file as a whole; false when the file
/// cannot be created or a write fails, which leaves the old file (or none).
/// The image is not checked.
bool writePpm(const std::filesystem::path& path, const render::Image& image);

/// The file of cinematic shot `number` beside `base`: the base's file name
/// up to its last dot (all of it without a dot; empty for ".ppm" or no file
/// name), then "-" + number + ".ppm", in the base's directory.
std::filesystem::path cinematicShotPath(const std::filesystem::path& base, int number);

/// Takes a shot number and an image.
using ShotWriter = std::function<void(int number, const render::Image& image)>;

/// The cinematic shots callback: writes each shot to
/// cinematicShotPath(options.screenshot, number) and prints
/// "qz-game: wrote PATH" when it worked (a failed write prints nothing).
/// Holds a reference to `options`, which must outlive it.
ShotWriter cinematicShotWriter(const Options& options);

/// The end-of-run screenshot: reads the frame just drawn back at `viewport`
/// and writes it to `path`; prints "qz-game: wrote PATH (WxH)" with the
/// viewport's size, or "qz-game: cannot write PATH" and returns false (the
/// run then exits with 1).
bool writeEndScreenshot(render::Renderer& renderer, render::Viewport viewport, const std::filesystem::path& path);

/// The shot of self-test step `number` (counted from 1) in `dir`: the
/// number in two or more digits, "-", the step id with every character
/// other than a letter, a digit, "-" and "_" made "_", and ".ppm"; so step 3
/// "grab the ledge" is "03-grab_the_ledge.ppm".
std::filesystem::path stepShotPath(const std::filesystem::path& dir, std::size_t number, std::string_view id);

/// The "--self-test-shots" frame: reads the frame just drawn back once at
/// `viewport` and writes it to every path of `paths` (the steps that ended
/// since the last shot), creating their directories; prints "qz-game:
/// self-test shot PATH" for each, or "qz-game: cannot write PATH" and goes
/// on with the next. False when any write failed.
bool writeStepShots(render::Renderer& renderer, render::Viewport viewport,
                    const std::vector<std::filesystem::path>& paths);

} // namespace qz::app
