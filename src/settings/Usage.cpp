// The game's usage text, printed to standard error when the command line is
// rejected.
#include "settings/CommandLine.h"

namespace qz::app {

const std::string_view kUsage = R"usage(usage: qz-game --game-dir DIR [--level pc-w\\l4_pool.drm | --chapter 0-8] [--renderer auto|opengl|vulkan]
               [--frames N] [--screenshot out.ppm] [--input-script FILE] [--autopilot PLAN --record-script OUT] [--render-hz HZ]
               [--record-input FILE] [--replay-input FILE] (keyboard / mouse / gamepad events per tick)
               [--self-test FILE.json [--self-test-report OUT.json] [--self-test-trace] [--self-test-shots DIR]] (a gameplay scenario, docs/SELFTEST.md;
                exit 0: every step passed, 1: a step failed, 2: malformed scenario)
               [--width W --height H] [--fov DEG] [--no-vsync] [--fullscreen] [--no-overlay] [--cine NAME [--cine-shots N]]
               [--spawn X,Y,Z,YAWDEG] [--camera X,Y,Z,TX,TY,TZ[,UX,UY,UZ[,FOVDEG[,NEAR]]]] [--intro] [--intro-frames N] [--no-movies] [--no-cinematics] [--no-audio] [--sync-loads] [--music-wav out.wav]
               [--report-objects UID,...] (with --frames: the script calls to / from them and their state at exit; 0 = every object)
               [--load SLOT] [--die SECONDS] [--target X,Y,Z]... [--weapon uzi|shotgun|speargun|rifle|tranquilizer|vuzovozivu]
               [--show-collision] [--show-triggers] [--show-enemies] [--draw-last]
               [--preset original|enhanced] [--msaa 1|2|4|8] [--shadows on|off] [--fxaa on|off] [--hdr on|off]
               [--shaders original|generic]
               [--rt auto|off|shadows|full] [--rt-quality low|medium|high] [--brightness 0.5..2.0] [--tonemap original|agx]
               [--rt-lights on|off]
               [--rt-reflections on|off] (unset: on with --rt full)
               [--rt-ao on|off] [--rt-gi on|off]
               [--water original|enhanced] [--water-detail auto|standard|high] [--ocean fft|procedural] [--water-debug 0-5]
               [--water-color auto|original|emerald|coral_lagoon|pelagic_cobalt|mineral_jade|subpolar_slate|clear]
               [--atmosphere auto|off|low|medium|high] [--shafts on|off] [--weather auto|off|rain|snow]
               [--upscaler off|fsr] [--fsr-quality native|quality|balanced|performance|ultra_performance]
               [--sharpness 0..1] [--frame-generation on|off] (FSR: Vulkan only) [--fx on|off] [--anti-lag on|off]
               [--lang en|fr|de|it|es|nl|pl|ru|cs|hu] (text, voice, subtitles)
               [--config config.json]
without --level/--chapter/--load: main menu (New Game plays Movies\explode.bik, then chapter 0)
controls: WASD/arrows move (camera-relative), Shift walk, Space jump/climb, Ctrl or C drop, E use/push/pick up,
          F draw/holster, mouse left fire, right aim/lock, Q switch target, X switch weapon (pistols, secondary,
          Rizodir), H health pack, L flashlight, R throw grenade, E with a full adrenaline meter + lock close by:
          head-shot window (Rizodir: E + lock = ground pound), mouse look;
          gamepad: left stick, right stick, A jump, B drop, X use, Y draw, RT fire, LT lock, R3 switch, LB walk,
          d-pad right switch weapon, d-pad up health pack, d-pad left flashlight, d-pad down grenade,
          Start pause; Esc pause menu, F1 overlay, F5 quicksave, F9 quickload (slot 'quick'), F7 water debug view
motorcycle: E beside it gets on / off (almost stopped); forward throttle, back brake/reverse, left/right steer,
          Space hop
menus: arrows/WASD or d-pad navigate, Enter/Space or A accept, E or X alt (PDA task), Esc or B back,
          Backspace or Y deletes a save slot (controls.menu_* in --config; GAME OPTIONS > CONTROL / GAMEPAD
          CONFIGURATION rebinds them, the sticks and the game's actions)
input script lines: <seconds> <forward|right|walk|jump|drop|interact|save|load|draw|fire|aim|switch|weapon|heal|pause|
                    grapple|sprint|hint|answer|pda|light|grenade|recenter|camera|lookx|looky>
                    [value]  (in menus forward/right +-1 navigate, jump accepts, interact is alt, drop goes back;
                    script time runs on while paused)
)usage";

} // namespace qz::app
