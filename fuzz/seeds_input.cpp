// Seeds of the input recording and input script fuzz targets: files with
// every event word and every script word, comments and blank lines, and
// near-valid lines that stop at each check.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

namespace qz::fuzzseeds {

void writeInputRecordingSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "every-event",
                  "# qz-game input recording (docs/GAMEPLAY.md \"Recorded input\"): <tick> <event> <args>\n"
                  "0 padadd 1\n12 key 26 1\n12 key 26 1 repeat\n40 key 26 0\n41 motion 4 -2\n41 motion 0.333333 1e-05\n"
                  "50 mouse 3 1\n51 mouse 3 0\n57 axis 1 5 20000\n58 axis 1 0 -32768\n60 button 1 25 1\n70 padremove 1\n");
    writeTextFile(dir / "blank-and-comments", "\n  \t\r\n# c\n3 key 4 7 # a press\n");
    writeTextFile(dir / "backwards", "3 key 4 1\n3 key 4 0\n2 key 4 1\n");
    writeTextFile(dir / "bad-key", "1 key 0 1\n");
    writeTextFile(dir / "bad-axis", "1 axis 1 5 40000\n");
    writeTextFile(dir / "bad-button", "1 button 1 26 1\n");
    writeTextFile(dir / "bad-pad", "1 padadd 0\n");
    writeTextFile(dir / "unknown", "1 wheel 1\n");
}

void writeInputScriptSeeds(const std::filesystem::path& dir) {
    using testkit::writeTextFile;
    writeTextFile(dir / "every-word",
                  "0 forward 1\n0 right -0.5\n0 lookx 2\n0 looky -2\n0 walk\n0 jump\n0 drop\n0 interact\n0 save\n"
                  "0 load\n0 draw\n0 fire\n0 aim\n0 switch\n0 weapon\n0 heal\n0 pause\n0 grapple\n0 sprint\n"
                  "0 hint\n0 answer\n0 pda\n0 light\n0 grenade\n0 recenter\n0 camera\n0 manual\n");
    writeTextFile(dir / "out-of-order", "5 fire\n2 fire 0\n1 jump # press\n1 jump 0\n\n  \t\n");
    writeTextFile(dir / "values", "1 fire x\n1 fire 1junk\n0.0083 fire\n0.0084 fire 0\n+2 lookx .25\n");
    writeTextFile(dir / "autopilot", "0.0000 forward 1.00\n1.0000 jump 1.00\n1.1000 jump 0.00\n2.0000 forward 0.00\n");
    writeTextFile(dir / "no-number", "fire\n");
    writeTextFile(dir / "no-action", "1.5\n");
    writeTextFile(dir / "negative", "-1 fire\n");
    writeTextFile(dir / "huge", "1e300 fire\n");
}

} // namespace qz::fuzzseeds
