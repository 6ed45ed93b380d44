#pragma once

// What a tick hands the program: the warnings raised while it ran and the
// movies the scripts asked for. The program takes both lists out after each
// tick.
//
// Reads: nothing of the other parts. Changes: its own lists only (the World
// hands its warning list to the parts that append to it).

#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// The World's warnings and movie requests, waiting for the program.
class Outbox {
public:
    /// Warnings raised since the last take ("stream <unit>: ...", "mount:
    /// bike <uid> not loaded"), in order; the game prints each as
    /// "qz-game: warning: %s".
    const std::vector<std::string>& messages() const { return messages_; }
    /// Adds a warning.
    void warn(std::string message) { messages_.push_back(std::move(message)); }
    /// Adds `messages` after the warnings raised before, in their order.
    void addWarnings(std::vector<std::string> messages) {
        for (std::string& m : messages) messages_.push_back(std::move(m));
    }
    /// Takes every warning out, in order; the list is empty afterwards.
    std::vector<std::string> takeMessages() { return std::exchange(messages_, {}); }

    /// The names of the movies the scripts asked for ("credits"), in order.
    const std::vector<std::string>& movieRequests() const { return movieRequests_; }
    /// Asks for movie `name` after those asked for before.
    void requestMovie(std::string name) { movieRequests_.push_back(std::move(name)); }
    /// Takes every movie request out, in order; the list is empty afterwards.
    std::vector<std::string> takeMovieRequests() { return std::exchange(movieRequests_, {}); }

private:
    friend class World;
    /// The warning list itself: the World hands it to the parts' operations
    /// and contexts that append to a list they are given, so their warnings
    /// keep their place among those the World raises itself.
    std::vector<std::string>& warnings() { return messages_; }

    std::vector<std::string> messages_;
    std::vector<std::string> movieRequests_;
};

} // namespace qz::game
