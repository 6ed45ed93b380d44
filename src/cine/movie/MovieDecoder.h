#pragma once

// One movie file decoded into RGBA video frames and, when asked, one of its
// audio tracks as interleaved 32-bit float samples.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// A movie decoder over FFmpeg. It opens the container, keeps the video
/// stream and at most one audio track, and delivers frames in order until
/// the end; there is no seeking (to play again, open a new decoder). Used
/// by one thread at a time; move-only.
class MovieDecoder {
public:
    /// One audio stream of the container.
    struct AudioTrack {
        int32_t streamIndex = 0; ///< index of the stream in the container
        int32_t streamId = 0;    ///< the container's own id of the stream; the game's language number in its movies
        int32_t sampleRate = 0;  ///< Hz, from the codec parameters
        int32_t channels = 0;    ///< the codec parameters' channel layout count
        std::string codec;       ///< codec name
    };

    /// One delivered video frame. The caller owns it and hands the same
    /// record back on every call; the decoder only resizes its pixels.
    struct Frame {
        int64_t index = 0;    ///< 0 for the first frame delivered, then one more each
        double seconds = 0.0; ///< presentation time
        std::vector<uint8_t> rgba; ///< width x height x 4 bytes R, G, B, A, rows top first, packed
    };

    /// Opens `path` and prepares its video decoder and, unless
    /// `audioTrackId` is -1 (no audio), the audio track whose stream id
    /// equals it (the last such stream; for an id not negative that no
    /// stream has, the first audio track). Every other
    /// stream is discarded by the demuxer. Throws std::runtime_error with
    /// "<path>: <FFmpeg's text>", "stream info: <text>", "<path>: no video
    /// stream", "no decoder for <codec>" or "open decoder: <text>", leaving
    /// nothing open.
    MovieDecoder(const std::filesystem::path& path, int audioTrackId);
    ~MovieDecoder();
    MovieDecoder(MovieDecoder&&) noexcept;
    MovieDecoder& operator=(MovieDecoder&&) noexcept;
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    /// Delivers the next video frame into `frame`, converted to RGBA at the
    /// stream's coded size; false at the end (after the frames held in the
    /// decoder were delivered) or on a video decoding error, and ever after.
    /// Audio of the selected track decoded on the way is appended to
    /// `*audio` (dropped when `audio` is null). Throws std::runtime_error
    /// "swscale: unsupported frame format" or "swresample: <text>".
    bool nextFrame(Frame& frame, std::vector<float>* audio);

    /// Appends every frame the audio decoder has ready, converted to
    /// interleaved floats at the decoded rate and channel count. Nothing
    /// without a selected track. Throws as nextFrame does.
    void drainAudio(std::vector<float>& audio);
    /// Decodes the whole selected track: discards the video stream, reads
    /// every packet left in the file, decodes the track's packets and
    /// flushes its decoder, appending the samples as drainAudio does. No
    /// video frame is delivered afterwards. Nothing without a selected track.
    void decodeAudioTrack(std::vector<float>& audio);

    int32_t width() const;         ///< coded width of the video stream, pixels
    int32_t height() const;        ///< coded height, pixels
    /// Frames per second: the stream's average frame rate, its real base
    /// frame rate when the average's numerator is 0.
    double fps() const;
    double duration() const;       ///< seconds; 0 when the container has no positive duration
    int64_t frameCount() const;    ///< video frames delivered so far
    const std::string& container() const; ///< the demuxer's short name
    const std::string& codec() const;     ///< the video codec's name
    const std::vector<AudioTrack>& tracks() const; ///< every audio stream, in stream order
    int32_t audioTrack() const;    ///< index into tracks() of the selected track; -1 = no audio
    /// The selected track, or null.
    const AudioTrack* selectedTrack() const;

    /// What FFmpeg said about this movie while it was opened and decoded
    /// (its warnings and errors, "<component>: <text>", in order; nothing
    /// of it reaches the standard error stream by itself).
    const std::vector<std::string>& messages() const;
    /// The first loss of data while decoding: a failed read or decode
    /// ("read: <text>", "video decode: <text>"), the first error FFmpeg
    /// logged (a corrupt or cut packet, as in messages()), or an end before
    /// the frame count the container gives ("the file ends after <n> of
    /// <count> frames"); empty while the movie decodes whole.
    const std::string& failure() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

/// Throws std::runtime_error "<text>: <FFmpeg's description of error>" (the
/// description cut to 63 characters).
[[noreturn]] void throwAvError(std::string_view text, int error);

} // namespace qz::app
