#pragma once

// The wall-clock time the profiled steps of the tick take: the script step,
// the objects' physics step and the player's movement step, summed over
// all ticks for the program's exit report.
//
// Reads: nothing of the other parts. Changes: its own sums only.

#include <chrono>

namespace qz::game {

/// The summed wall-clock milliseconds of the three profiled tick steps.
class StepTimes {
public:
    /// Milliseconds in the script step, summed over all ticks.
    double scriptMillis() const { return scriptMillis_; }
    /// Milliseconds in the objects' physics step, summed over all ticks.
    double objectMillis() const { return objectMillis_; }
    /// Milliseconds in the player's movement step, summed over all ticks.
    double playerMillis() const { return playerMillis_; }

    /// Adds `millis` to the script step's sum.
    void addScript(double millis) { scriptMillis_ += millis; }
    /// Adds `millis` to the physics step's sum.
    void addObject(double millis) { objectMillis_ += millis; }
    /// Adds `millis` to the movement step's sum.
    void addPlayer(double millis) { playerMillis_ += millis; }
    /// Sets the three sums to 0 (the program starts its measured run).
    void reset() { scriptMillis_ = objectMillis_ = playerMillis_ = 0.0; }

    /// Runs `f` and answers its wall-clock milliseconds (steady clock).
    template <typename F>
    static double millisOf(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    double scriptMillis_ = 0.0;
    double objectMillis_ = 0.0;
    double playerMillis_ = 0.0;
};

} // namespace qz::game
