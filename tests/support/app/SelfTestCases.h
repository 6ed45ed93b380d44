#pragma once

// Scenario texts and autopilot plans with the whole message each must give,
// shared by the self-test language's tests and the fuzz seeds of the
// scenario loader and the plan parser. Scenario texts are loaded under the
// path "t.json".

namespace qz::testkit {

/// A text and the error it must end in.
struct TextCase {
    const char* text;
    const char* message;
};

// A valid step and the entries that make a valid scenario around the keys
// a case changes.
#define QZ_STEP R"({"step": "a", "duration": 1, "expect": {"probe": "player.dead", "eq": false}})"
#define QZ_HEAD R"("version": 1, "name": "n", )"

/// Scenarios refused, with their whole messages.
inline constexpr TextCase kScenarioErrors[] = {
    {"{}", "self-test scenario: 'version' must be 1"},
    {"[]", "self-test scenario: the scenario is an object"},
    {R"({"zeta": 1, "alpha": 2, "version": 3})", "self-test scenario: unknown key 'alpha'"},
    {R"({"version": 1.0, "name": "n", "start_chapter": 0, "steps": [)" QZ_STEP "]}",
     "self-test scenario: 'version' must be 1"},
    {R"({"version": 2, "name": "n"})", "self-test scenario: 'version' must be 1"},
    {R"({"version": 18446744073709551615, "name": "n"})", "self-test scenario: 'version' must be 1"},
    {R"({"version": 1, "name": ""})", "self-test scenario: 'name' wants a string"},
    {R"({"version": 1, "name": 3})", "self-test scenario: 'name' wants a string"},
    {"{" QZ_HEAD R"("chapter": 1})", "self-test scenario: 'chapter' wants a string"},
    {"{" QZ_HEAD R"("walkthrough": null})", "self-test scenario: 'walkthrough' wants a string"},
    {"{" QZ_HEAD R"("level": [], "load": 2})", "self-test scenario: 'level' wants a string"},
    {"{" QZ_HEAD R"("load": 2})", "self-test scenario: 'load' wants a string"},
    {"{" QZ_HEAD R"("start_chapter": 1.0})",
     "self-test scenario: 'start_chapter' wants a chapter index (game::kChapters)"},
    {"{" QZ_HEAD R"("start_chapter": -1})", "self-test scenario: 'start_chapter' is 0..8"},
    {"{" QZ_HEAD R"("start_chapter": 9})", "self-test scenario: 'start_chapter' is 0..8"},
    // Taken as 32 bits this would be chapter 2.
    {"{" QZ_HEAD R"("start_chapter": 4294967298})", "self-test scenario: 'start_chapter' is 0..8"},
    {"{" QZ_HEAD R"("start_chapter": -4294967294})", "self-test scenario: 'start_chapter' is 0..8"},
    {"{" QZ_HEAD R"("level": "l.drm", "level_chapter": 4294967298})", "self-test scenario: 'level_chapter' is 0..8"},
    {"{" QZ_HEAD R"("level": "l.drm", "level_chapter": 9})", "self-test scenario: 'level_chapter' is 0..8"},
    {"{" QZ_HEAD R"("level": "l.drm", "level_chapter": "2"})",
     "self-test scenario: 'level_chapter' wants a chapter index and goes with 'level'"},
    {"{" QZ_HEAD R"("start_chapter": 1, "level_chapter": 2})",
     "self-test scenario: 'level_chapter' wants a chapter index and goes with 'level'"},
    {"{" QZ_HEAD R"("level": "l.drm", "spawn": [1, 2, 3]})", "self-test scenario: 'spawn' wants [x, y, z, yawDeg]"},
    {"{" QZ_HEAD R"("level": "l.drm", "spawn": [1, 2, 3, "4"]})", "self-test scenario: 'spawn' wants [x, y, z, yawDeg]"},
    {"{" QZ_HEAD R"("level": "l.drm", "spawn": {"x": 1}})", "self-test scenario: 'spawn' wants [x, y, z, yawDeg]"},
    // Outside the float range: the conversion would be undefined.
    {"{" QZ_HEAD R"("level": "l.drm", "spawn": [1, 2, 1e39, 4]})", "self-test scenario: 'spawn' wants [x, y, z, yawDeg]"},
    {"{" QZ_HEAD R"("level": "", "steps": [)" QZ_STEP "]}",
     "self-test scenario: exactly one of 'level', 'start_chapter', 'load' enters the game"},
    {"{" QZ_HEAD R"("level": "l.drm", "load": "quick"})",
     "self-test scenario: exactly one of 'level', 'start_chapter', 'load' enters the game"},
    {"{" QZ_HEAD R"("start_chapter": 2, "spawn": [1, 2, 3, 4]})", "self-test scenario: 'spawn' goes with 'level'"},
    {"{" QZ_HEAD R"("start_chapter": 2, "cinematics": 1})", "self-test scenario: 'cinematics' wants true / false"},
    {"{" QZ_HEAD R"("start_chapter": 2, "stop_on_fail": "no"})", "self-test scenario: 'stop_on_fail' wants true / false"},
    {"{" QZ_HEAD R"("start_chapter": 2, "fixtures": {"kill": 1}})", "self-test scenario: 'fixtures' wants an array"},
    {"{" QZ_HEAD R"("start_chapter": 2, "fixtures": [{"kill": 1, "give": "x"}]})",
     "self-test scenario: a fixture is an object with one of weapon, ammo, health, adrenaline, give, target, kill, "
     "tailoring, teleport, camera, level, renderer"},
    {"{" QZ_HEAD R"("start_chapter": 2, "fixtures": [{"heal": 1}]})",
     "self-test scenario: a fixture is an object with one of weapon, ammo, health, adrenaline, give, target, kill, "
     "tailoring, teleport, camera, level, renderer"},
    {"{" QZ_HEAD R"("start_chapter": 2, "fixtures": [{}]})",
     "self-test scenario: a fixture is an object with one of weapon, ammo, health, adrenaline, give, target, kill, "
     "tailoring, teleport, camera, level, renderer"},
    {"{" QZ_HEAD R"("start_chapter": 2})", "self-test scenario: 'steps' wants a non-empty array"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": []})", "self-test scenario: 'steps' wants a non-empty array"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": {}})", "self-test scenario: 'steps' wants a non-empty array"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [3]})", "self-test step: every step wants a 'step' id"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": ""}]})", "self-test step: every step wants a 'step' id"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"duration": 1}]})", "self-test step: every step wants a 'step' id"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": 1}]})", "self-test step: every step wants a 'step' id"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [)" QZ_STEP R"(, {"step": "a", "zz": 1}]})",
     "self-test step 'a': the id is used twice"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "climb", "wait": 1, "b": 2}]})",
     "self-test step 'climb': unknown key 'b'"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "input": 5}]})",
     "self-test step 'a': 'input' wants a string or an array of lines"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "plan": ["go 1 2", 3]}]})",
     "self-test step 'a': 'plan' wants an array of strings"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "input": ["0 forward 1", "1 back"]}]})",
     "self-test step 'a': input script line 2: unknown action or negative time"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "input": "fire"}]})",
     "self-test step 'a': input script line 1: expected '<seconds> <action> [value]'"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "plan": "# c\n\nGo 1 2"}]})",
     "self-test step 'a': autopilot plan line 3: unknown step or missing arguments"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a"}]})", "self-test step 'a': 'duration' wants seconds > 0"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 0}]})",
     "self-test step 'a': 'duration' wants seconds > 0"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": -2}]})",
     "self-test step 'a': 'duration' wants seconds > 0"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": "1"}]})",
     "self-test step 'a': 'duration' wants seconds > 0"},
    // The tick count would not fit 64 bits.
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1e300}]})",
     "self-test step 'a': 'duration' wants seconds > 0"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1.6e17}]})",
     "self-test step 'a': 'duration' wants seconds > 0"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "until": 3}]})",
     "self-test step 'a' until: wants a condition object or an array of them"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1,
       "until": [{"probe": "player.dead", "eq": true}, {"probe": "player.pos.z", "min": 0, "over": "max"}]}]})",
     "self-test step 'a' until: 'over' is for expectations ('until' is tested every tick)"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1,
       "until": [{"probe": "player.dead", "eq": true}, {"probe": "player.po", "eq": 1}]}]})",
     "self-test step 'a' until[1]: unknown probe 'player.po'"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "until": {"probe": "x.y"}}]})",
     "self-test step 'a' until: unknown probe 'x.y'"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "until": {"probe": "player.dead", "eq": true}}]})",
     "self-test step 'a': no 'expect': a step must say what has to be true"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "until": {"probe": 1}}]})",
     "self-test step 'a' until: 'probe' wants a string"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "expect": []}]})",
     "self-test step 'a': 'expect' is empty: a step must say what has to be true"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "a", "duration": 1, "expect": [{"probe": "player.dead", "eq": true}, 4]}]})",
     "self-test step 'a' expect[1]: a condition is an object"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "climb", "duration": 1, "expect": {"probe": "player.dead", "eq": true}, "fixtures": {}}]})",
     "self-test step 'climb': 'fixtures' wants an array"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [{"step": "climb", "duration": 1, "expect": {"probe": "player.dead", "eq": true}, "fixtures": [{"ammo": 1, "kill": 1}]}]})",
     "self-test step 'climb': a fixture is an object with one of weapon, ammo, health, adrenaline, give, target, kill, "
     "tailoring, teleport, camera, level, renderer"},
    {"{" QZ_HEAD R"("start_chapter": 2, "steps": [)" QZ_STEP R"(, {"step": "b", "duration": 1, "expect": {"visits": ["idle"], "over": "any"}}]})",
     "self-test step 'b' expect: step.* measurements cover the whole step: no 'over'"},
};

/// Scenarios accepted (checked in detail by the tests).
inline constexpr const char* kScenarioValid[] = {
    "{" QZ_HEAD R"("start_chapter": 8, "steps": [)" QZ_STEP "]}",
    "{" QZ_HEAD R"("level": "", "start_chapter": 2, "steps": [)" QZ_STEP "]}",
    "{" QZ_HEAD R"("level": "pc-w\\l4_pool.drm", "level_chapter": 3, "spawn": [1, 2, 3, 90], "steps": [)" QZ_STEP "]}",
    "{" QZ_HEAD R"("load": "quick", "cinematics": true, "stop_on_fail": false, "note": {"a": [1]}, "steps": [)" QZ_STEP "]}",
    R"(// a comment
{ /* before a key */ "version": 1, "name": "n // not a comment", "start_chapter": 0,
  "fixtures": [{"weapon": "uzi"}, {"kill": null}, {"target": [1, 2, 3]}],
  "steps": [{"step": "s", "duration": 2.5, "input": ["0 forward 1", "1 jump"], "plan": "go 1 2 # there\n",
             "until": {"probe": "player.pos.z", "min": 100}, "note": [1, 2],
             "expect": [{"visits": ["idle", "run"]}, {"probe": "step.drop", "near": 60, "tol": 1},
                        {"probe": "object.12.hidden", "eq": true, "over": "all"}],
             "fixtures": [{"health": 5000}]}] } /* trailing */
)",
};

/// Plans refused, with their whole messages (valid plans are tabled in the tests).
inline constexpr TextCase kPlanErrors[] = {
    {"hold interact\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"# one\n   # two\nfly 1 2\n", "autopilot plan line 3: unknown step or missing arguments"},
    {"Go 1 2\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"go 1\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"go 1 2\n\nstick 1 0\n", "autopilot plan line 3: unknown step or missing arguments"},
    {"swim 1 2 # 3\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"wait\r\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"push 1 0\nwait 1\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"ride 5\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"map\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"engage\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"face\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"near\n", "autopilot plan line 1: unknown step or missing arguments"},
    {"run 90\n", "autopilot plan line 1: unknown step or missing arguments"},
};

/// Plans accepted.
inline constexpr const char* kPlanValid[] = {
    "go 100 200 # a remark\n",
    "# c\n\n\t\npress\r\npress jump\nhold jump 0.5\nwait 0\n",
    ("go 1 2 walk\nengage 12 walk\nface 90\nstick 1 0 2 jump 1\nrun 90 3\npush 0 1 1 grapple\nnear 300\n"
     "ride 10 20 300 1 900 0.5\nmap 250 100 300\nswim 1 2 3 50"),
    "wait x\n",
    "",
};

#undef QZ_STEP
#undef QZ_HEAD

} // namespace qz::testkit
