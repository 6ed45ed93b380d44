#pragma once

// The game settings the World keeps a copy of: whether the training texts
// and the helper button prompts show. The input code copies them in from
// the settings whenever they are applied.
//
// Reads: nothing of the other parts. Changes: its own state only.

namespace qz::game {

/// The World's copy of the training-text and helper-button settings.
class GameSwitches {
public:
    /// The training texts are shown (the game setting).
    bool trainingText() const { return trainingText_; }
    /// The helper button prompts are shown (the game setting).
    bool helperButtons() const { return helperButtons_; }

    /// Copies the two settings in.
    void set(bool trainingText, bool helperButtons) {
        trainingText_ = trainingText;
        helperButtons_ = helperButtons;
    }
    /// Copies the training-text setting in (the helper buttons stay).
    void setTrainingText(bool on) { trainingText_ = on; }

private:
    bool trainingText_ = true;
    bool helperButtons_ = true;
};

} // namespace qz::game
