#pragma once

// An audio device on the default playback device that the caller feeds
// itself (no callback): interleaved 32-bit float samples are queued and the
// platform's audio thread plays them. No platform type appears here.

#include <cstdint>
#include <memory>
#include <span>

namespace qz::app::sdl {

class QueuedAudio {
public:
    /// Opens the default playback device for little-endian 32-bit float
    /// samples of `channels` channels at `sampleRate` Hz, exactly (the
    /// platform converts to what the device takes), paused. Null when the
    /// audio subsystem is not initialised or the device does not open.
    static std::unique_ptr<QueuedAudio> open(int channels, int sampleRate);

    /// Closes the device; queued sound stops at once.
    ~QueuedAudio();
    QueuedAudio(const QueuedAudio&) = delete;
    QueuedAudio& operator=(const QueuedAudio&) = delete;

    /// Appends samples to the queue.
    void queue(std::span<const float> samples);
    /// Bytes queued and not yet played (4 per sample).
    uint64_t queuedBytes() const;
    /// Starts (or resumes) playing.
    void resume();
    /// The device's buffer in seconds: its buffer size in sample frames over
    /// its rate; 0 when the device reports no rate.
    double latencySeconds() const { return latency_; }

private:
    QueuedAudio(uint32_t device, double latency) : device_(device), latency_(latency) {}

    uint32_t device_ = 0;
    double latency_ = 0.0;
};

} // namespace qz::app::sdl
