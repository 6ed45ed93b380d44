#pragma once

// An audio device on the default playback device that the caller feeds
// itself: interleaved 32-bit float samples are queued and the platform's
// audio thread plays them. The device takes its buffer from the queue at
// the start of each of its periods; the time of that take tells how much of
// the buffer has been played since. No platform type appears here.

#include <cstdint>
#include <memory>
#include <span>

namespace qz::app::sdl {

class QueuedAudio {
public:
    /// Opens the default playback device for little-endian 32-bit float
    /// samples of `channels` channels at `sampleRate` Hz, exactly (the
    /// platform converts to what the device takes), paused, with a short
    /// buffer: 512 sample frames up to 22050 Hz, 1024 up to 48000 Hz, 2048
    /// up to 96000 Hz, else 4096. Null when the audio subsystem is not
    /// initialised or the device does not open.
    static std::unique_ptr<QueuedAudio> open(int channels, int sampleRate);

    /// Closes the device; queued sound stops at once.
    ~QueuedAudio();
    QueuedAudio(const QueuedAudio&) = delete;
    QueuedAudio& operator=(const QueuedAudio&) = delete;

    /// Appends samples to the queue.
    void queue(std::span<const float> samples);

    /// The queue and the device's buffer at one moment.
    struct Position {
        uint64_t queuedBytes = 0;     ///< queued and not yet taken by the device (4 per sample)
        double unplayedSeconds = 0.0; ///< of the device's last take, what is still to play now
    };
    /// Where the device is now: the sound of its last take plays from the
    /// take on at the device's rate; before the first take nothing is
    /// taken and nothing waits.
    Position position() const;

    /// Starts (or resumes) playing.
    void resume();

private:
    struct Shared;
    QueuedAudio(uint32_t device, std::unique_ptr<Shared> shared);
    static void fill(void* user, uint8_t* stream, int len);

    uint32_t device_ = 0;
    std::unique_ptr<Shared> shared_; ///< the queue and the last take, under the device's lock
};

} // namespace qz::app::sdl
