#pragma once

namespace qz::game {

/// One world tick's input: the only way input reaches the simulation. A
/// value-initialised record means "no input". Every bool is a held state for
/// the whole tick; effects that happen once per press are triggered by their
/// consumer on the tick where the bool turns from false to true.
struct Actions {
    float right = 0.0f;    ///< sideways move axis: +1 full right, -1 full left
    float forward = 0.0f;  ///< forward move axis: +1 full forward, -1 full back
    float lookX = 0.0f;    ///< horizontal look rate, positive to the left; full stick gives 2.5
    float lookY = 0.0f;    ///< vertical look rate, positive upwards; full stick gives 2.5
    bool walk = false;     ///< walk instead of run while held
    bool jump = false;     ///< jump or climb
    bool drop = false;     ///< drop / let go
    bool interact = false; ///< use, push or pick up
    bool save = false;     ///< quick save to the slot "quick" on the press
    bool load = false;     ///< quick load of the slot "quick" on the press
    bool draw = false;     ///< draw or holster the weapons
    bool fire = false;     ///< fire
    bool aim = false;      ///< aim and lock on while held
    bool switchTarget = false; ///< switch the lock-on target
    bool weapon = false;   ///< switch weapon
    bool heal = false;     ///< use a health pack
    bool manualAim = false; ///< manual (free) aim
    bool pause = false;    ///< scripts only: opens the pause menu on the press
    bool grapple = false;  ///< grapple
    bool sprint = false;   ///< sprint while held
    bool pda = false;      ///< opens the PDA screen on the press
    bool hint = false;     ///< asks for the current help hint on the press
    bool answer = false;   ///< asks for the current help answer on the press
    bool light = false;    ///< flashlight on or off
    bool grenade = false;  ///< throw a grenade
    bool recenter = false; ///< recenter the camera behind the player
    bool camera = false;   ///< toggles the camera zoom

    friend bool operator==(const Actions&, const Actions&) = default;
};

} // namespace qz::game
