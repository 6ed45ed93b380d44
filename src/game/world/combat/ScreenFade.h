#pragma once

// The fade to black a frame is drawn with: the death timer's and the
// scripts' screen fade, the larger of the two.

namespace qz::script {
class Runtime;
}

namespace qz::game {

class Combat;

/// max(min(deathSeconds / 3, 1) when deathSeconds >= 0, else 0, worldFade):
/// 0 no fade, 1 black. `deathSeconds` is seconds the player has been dead
/// (negative: alive, or no death yet).
float screenFade(float deathSeconds, float worldFade);

/// The fade now: the player combat's death timer and the scripts' screen
/// fade (`script`'s game state).
float screenFade(const Combat& combat, const script::Runtime& script);

} // namespace qz::game
