#include "input/InputRecording.h"

#include "support/archive/Archive.h"
#include "support/process/FileSizeLimit.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace qz::app {
namespace {

using T = InputEventType;

InputEvent key(int scancode, bool down, bool repeat = false) {
    InputEvent e;
    e.type = down ? T::KeyDown : T::KeyUp;
    e.scancode = scancode;
    e.down = down;
    e.repeat = repeat;
    return e;
}

InputEvent pad(T type, uint32_t id, int32_t code = 0, int32_t value = 0, bool down = false) {
    InputEvent e;
    e.type = type;
    e.gamepad = id;
    e.down = down;
    if (type == T::GamepadAxis) {
        e.axis = code;
        e.value = value;
    } else {
        e.button = code;
    }
    return e;
}

InputEvent motion(float x, float y) {
    InputEvent e;
    e.type = T::MouseMotion;
    e.xrel = x;
    e.yrel = y;
    return e;
}

InputEvent mouse(int button, bool down) {
    InputEvent e;
    e.type = down ? T::MouseButtonDown : T::MouseButtonUp;
    e.mouseButton = button;
    e.down = down;
    return e;
}

std::string errorOf(const std::string& text) {
    try {
        parseInputRecording(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(InputRecording, LinesOfEveryEventReadBackAsTheSameEvents) {
    const RecordedEvent events[] = {
        {0, pad(T::GamepadAdded, 3)},
        {12, key(26, true)},
        {12, key(26, true, true)},
        {40, key(26, false)},
        {41, motion(4, -2)},
        {41, motion(1.5f, 0.25f)},
        {50, mouse(3, true)},
        {51, mouse(3, false)},
        {57, pad(T::GamepadAxis, 3, 5, 20000)},
        {58, pad(T::GamepadAxis, 3, 0, -32768)},
        {60, pad(T::GamepadButtonDown, 3, 25, 0, true)},
        {61, pad(T::GamepadButtonUp, 3, 25, 0, false)},
        {70, pad(T::GamepadRemoved, 3)},
    };
    const char* lines[] = {"0 padadd 3",      "12 key 26 1",     "12 key 26 1 repeat", "40 key 26 0",
                           "41 motion 4 -2",  "41 motion 1.5 0.25", "50 mouse 3 1",     "51 mouse 3 0",
                           "57 axis 3 5 20000", "58 axis 3 0 -32768", "60 button 3 25 1", "61 button 3 25 0",
                           "70 padremove 3"};
    std::string file = std::string(kRecordingHeader) + "\n";
    for (size_t i = 0; i < std::size(events); ++i) {
        const auto line = recordingLine(events[i].tick, events[i].event);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, lines[i]);
        file += *line + "\n";
    }
    EXPECT_EQ(parseInputRecording(file), std::vector<RecordedEvent>(std::begin(events), std::end(events)));
    EXPECT_FALSE(recordingLine(5, InputEvent{})) << "events that are not input are not written";
}

TEST(InputRecording, MotionKeepsSixSignificantDigits) {
    EXPECT_EQ(*recordingLine(1, motion(1.0f / 3.0f, -1234567.0f)), "1 motion 0.333333 -1.23457e+06");
    const auto back = parseInputRecording("1 motion 0.333333 -1.23457e+06\n");
    EXPECT_FLOAT_EQ(back[0].event.xrel, 0.333333f);
    EXPECT_FLOAT_EQ(back[0].event.yrel, -1234570.0f);
}

TEST(InputRecording, CommentsBlankLinesAndExtraWords) {
    EXPECT_TRUE(parseInputRecording(std::string(kRecordingHeader) + "\n").empty()) << "a header-only file";
    EXPECT_TRUE(parseInputRecording("").empty());
    const auto events = parseInputRecording("\n \t\r\n5 key 7 1 again # a comment\n6 key 7 7\n7 mouse 1 1 extra\n");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].event.repeat) << "only 'repeat' marks a repeat";
    EXPECT_EQ(events[1].event.type, T::KeyDown) << "any non-zero down value is a press";
    EXPECT_TRUE(events[1].event.down);
    EXPECT_EQ(events[2].event.mouseButton, 1);
}

TEST(InputRecording, BadLinesNameTheirLineAndForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"key 26 1", "line 1: expected '<tick> <event> ...'"},
        {"12", "line 1: expected '<tick> <event> ...'"},
        {"-1 key 26 1", "line 1: expected '<tick> <event> ...'"},
        {"# header\n\n3 key 4 1\n3 key 4 0\n2 key 4 1", "line 5: ticks go backwards"},
        {"1 key 0 1", "line 1: key <scancode> <0|1> [repeat]"},
        {"1 key 512 1", "line 1: key <scancode> <0|1> [repeat]"},
        {"1 key 26", "line 1: key <scancode> <0|1> [repeat]"},
        {"1 key 26x 1", "line 1: key <scancode> <0|1> [repeat]"},
        {"1 mouse 0 1", "line 1: mouse <button> <0|1>"},
        {"1 mouse 33 1", "line 1: mouse <button> <0|1>"},
        {"1 motion 1", "line 1: motion <dx> <dy>"},
        {"1 motion nan 1", "line 1: motion <dx> <dy>"},
        {"1 padadd 0", "line 1: padadd|padremove <id>"},
        {"1 padremove", "line 1: padadd|padremove <id>"},
        {"1 button 1 26 1", "line 1: button <id> <button> <0|1>"},
        {"1 button 0 1 1", "line 1: button <id> <button> <0|1>"},
        {"1 axis 1 6 0", "line 1: axis <id> <axis> <value>"},
        {"1 axis 1 5 40000", "line 1: axis <id> <axis> <value>"},
        {"1 axis 1 5 -32769", "line 1: axis <id> <axis> <value>"},
        {"1 Key 26 1", "line 1: unknown event"},
        {"1 wheel 1", "line 1: unknown event"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), "input recording " + message) << text;
}

TEST(InputRecording, FilesThatCannotBeReadAreNamed) {
    testkit::TempDir dir;
    for (const auto& path : {dir / "missing.txt", dir.path()}) {
        try {
            readInputRecording(path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read input recording " + path.string());
        }
    }
    testkit::writeTextFile(dir / "rec.txt", "1 key 4 1\n");
    EXPECT_EQ(readInputRecording(dir / "rec.txt").size(), 1u);
}

TEST(InputRecording, ReplayFeedsTheEventsDueByEachTick) {
    const auto events = parseInputRecording("0 key 4 1\n0 key 5 1\n3 key 4 0\n7 key 5 0\n");
    size_t next = 0;
    std::vector<std::pair<uint64_t, int>> fed;
    for (uint64_t tick = 0; tick < 10; tick += 2)
        feedRecordedEvents(events, next, tick, [&](const InputEvent& e) { fed.push_back({tick, e.scancode}); });
    EXPECT_EQ(fed, (std::vector<std::pair<uint64_t, int>>{{0, 4}, {0, 5}, {4, 4}, {8, 5}}));
}

TEST(InputRecorder, WritesTheHeaderAndEveryInputEvent) {
    testkit::TempDir dir;
    std::ostringstream log;
    {
        InputRecorder recorder(dir / "rec.txt", log);
        recorder.record(0, pad(T::GamepadAdded, 1));
        recorder.record(0, InputEvent{});
        recorder.record(2, key(4, true));
        EXPECT_TRUE(recorder.recording());
    }
    EXPECT_EQ(testkit::readTextFile(dir / "rec.txt"), std::string(kRecordingHeader) + "\n0 padadd 1\n2 key 4 1\n");
    EXPECT_EQ(log.str(), "");
}

// The recording reaches its path whole when it is closed; one that cannot
// be written (a full disk) leaves the file that was there.
TEST(InputRecorder, ReplacesTheFileWholeOrNotAtAll) {
    testkit::TempDir dir;
    const auto path = dir / "rec.txt";
    testkit::writeTextFile(path, "old");
    std::ostringstream log;
    {
        InputRecorder recorder(path, log);
        recorder.record(3, key(4, true));
        EXPECT_EQ(testkit::readTextFile(path), "old") << "not before the close";
        recorder.close();
        EXPECT_FALSE(recorder.failed());
    }
    EXPECT_EQ(testkit::readTextFile(path), std::string(kRecordingHeader) + "\n3 key 4 1\n");

    testkit::writeTextFile(path, "old");
    {
        const testkit::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        InputRecorder recorder(path, log);
        recorder.record(3, key(4, true));
        recorder.close();
        EXPECT_TRUE(recorder.failed());
    }
    EXPECT_EQ(testkit::readTextFile(path), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "rec.txt.tmp"));
    EXPECT_EQ(log.str(), "qz-game: cannot write " + path.string() + "\n");
}

TEST(InputRecorder, PathThatCannotBeOpenedThrows) {
    testkit::TempDir dir;
    std::ostringstream log;
    const auto path = dir / "missing" / "rec.txt";
    try {
        InputRecorder recorder(path, log);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + path.string());
    }
}

// A full disk: the failure shows when the buffer reaches the device, at the
// latest when the file is closed. It is reported once and ends the recording.
TEST(InputRecorder, FullDiskIsReportedOnceAndStopsTheRecording) {
    for (const int events : {1, 20000}) {
        std::ostringstream log;
        InputRecorder recorder("/dev/full", log);
        for (int i = 0; i < events; ++i) recorder.record(uint64_t(i), key(4, i % 2 == 0));
        if (events > 1) {
            EXPECT_FALSE(recorder.recording()) << "a buffer's worth of lines reaches the device";
            EXPECT_TRUE(recorder.failed());
        }
        recorder.close();
        recorder.close();
        EXPECT_TRUE(recorder.failed()) << events;
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(log.str(), "qz-game: cannot write /dev/full\n") << events;
    }
}

} // namespace
} // namespace qz::app
