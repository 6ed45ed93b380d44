#include "MovieTestFiles.h"

#include "support/process/InstallProcess.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace qz::tools::movie::test {

std::filesystem::path freshDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("qz-movie-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::ProcessResult r = testkit::runProcess(argv);
    if (r.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
}

std::filesystem::path writeFfv1(const std::filesystem::path& dir) {
    const std::filesystem::path out = dir / "pattern.mkv";
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=22050:duration=1", "-c:v", "ffv1", "-pix_fmt", "bgr0", "-c:a",
            "pcm_s16le", out.string()});
    return out;
}

std::filesystem::path writeTsTracks(const std::filesystem::path& dir) {
    const std::filesystem::path out = dir / "tracks.ts";
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=300:sample_rate=44100:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=600:sample_rate=32000:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=900:sample_rate=48000:duration=1", "-map", "0", "-map", "1", "-map", "2", "-map", "3",
            "-c:v", "mpeg2video", "-c:a", "mp2", "-streamid", "1:0x101", "-streamid", "2:0x105", "-streamid",
            "3:0x109", out.string()});
    return out;
}

std::vector<uint8_t> ffmpegRgba(const std::filesystem::path& movie) {
    const std::filesystem::path raw = movie.string() + ".rgba";
    ffmpeg({"-i", movie.string(), "-f", "rawvideo", "-pix_fmt", "rgba", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace qz::tools::movie::test
