// Cinematic streams and movies: CineReader decoding frames of 100,000
// per-frame channels against a memcpy of the same frame bytes, and the
// movie decoder over a 60 s movie against the ffmpeg program decoding it
// to nothing ("ffmpeg -benchmark -i movie -f null -").
#include "cine/CineReader.h"
#include "cine/CineStream.h"
#include "cine/movie/MovieDecoder.h"

#include "support/cine/CineStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qz {
namespace {

constexpr int kFrames = 8;

/// A stream of one single per channel, every channel in one per-frame run.
struct CineFixture {
    std::vector<uint8_t> bytes;
    formats::Cine cine;
    explicit CineFixture(uint32_t channels) {
        testkit::CineStreamSpec s;
        s.header.singles.assign(channels, {0, 0});
        for (int f = 0; f < kFrames; ++f) s.values.push_back(std::vector<uint32_t>(channels, uint32_t(f)));
        for (uint32_t c = 0; c < channels; ++c) s.runHeaders[c] = {0x10000000u | kFrames};
        bytes = testkit::writeCineStream(s);
        cine = formats::parseCine(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

const CineFixture& cineFixture() {
    static const CineFixture f(100000);
    return f;
}

void BM_CineReader(benchmark::State& state) {
    const CineFixture& f = cineFixture();
    const char* data = reinterpret_cast<const char*>(f.bytes.data());
    for (auto _ : state) {
        formats::CineReader reader(data, f.bytes.size(), f.cine);
        int frames = 0;
        while (reader.next()) ++frames;
        if (frames != kFrames) state.SkipWithError("unexpected frames");
        benchmark::DoNotOptimize(reader.values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size() - f.cine.firstFrame));
}
BENCHMARK(BM_CineReader)->Unit(benchmark::kMillisecond);

/// The frame bytes copied into a buffer of the channel values' size, once
/// per frame.
void BM_CineReader_baseline(benchmark::State& state) {
    const CineFixture& f = cineFixture();
    const size_t frameBytes = (f.bytes.size() - f.cine.firstFrame) / kFrames;
    std::vector<uint8_t> values(frameBytes);
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k)
            std::memcpy(values.data(), f.bytes.data() + f.cine.firstFrame + size_t(k) * frameBytes, frameBytes);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size() - f.cine.firstFrame));
}
BENCHMARK(BM_CineReader_baseline)->Unit(benchmark::kMillisecond);

/// 60 s of ffmpeg's test pattern at 320 x 240, 30 fps, MPEG-4 with an AAC
/// tone, written once.
const std::filesystem::path& movie60() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("qz-bench-movie-" + std::to_string(::getpid()) + ".mp4");
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=30:duration=60 "
                                    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -c:v mpeg4 -q:v 5 "
                                    "-c:a aac '" + p.string() + "'";
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        std::atexit([] { std::filesystem::remove(movie60()); });
        return p;
    }();
    return path;
}

void BM_DecodeMovie(benchmark::State& state) {
    if (movie60().empty()) {
        state.SkipWithError("ffmpeg could not write the movie");
        return;
    }
    for (auto _ : state) {
        app::MovieDecoder decoder(movie60(), 0);
        app::MovieDecoder::Frame frame;
        std::vector<float> audio;
        while (decoder.nextFrame(frame, &audio)) audio.clear();
        if (decoder.frameCount() != 1800) state.SkipWithError("unexpected frames");
    }
}
BENCHMARK(BM_DecodeMovie)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DecodeMovie_baseline(benchmark::State& state) {
    if (movie60().empty()) {
        state.SkipWithError("ffmpeg could not write the movie");
        return;
    }
    // The same work as the decoder: video to RGBA and the audio to floats.
    const std::string command = "ffmpeg -nostdin -v error -benchmark -threads 1 -i '" + movie60().string() +
                                "' -pix_fmt rgba -f null - > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_DecodeMovie_baseline)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace qz
