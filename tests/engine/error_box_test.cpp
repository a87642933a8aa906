#include "engine/host/error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/engine_host.h"

using namespace krv;

namespace {

struct RecordingHost : EngineHost {
    std::vector<std::string> boxes;
    std::vector<std::string> events; // beeps and boxes in call order
    // MacroRunning is copied while the box is up, because its value after ShowError returns cannot
    // tell whether it was cleared before or after the box.
    std::vector<uint8_t> macroAtBox;
    void ErrorBox(const std::string& text) override {
        boxes.push_back(text);
        events.push_back("box");
        macroAtBox.push_back(MacroRunning);
    }
    void Beep(int kind) override { events.push_back("beep " + std::to_string(kind)); }
};

class ShowErrorTest : public ::testing::Test {
protected:
    RecordingHost host;
    void SetUp() override { SetEngineHost(&host); }
    // The host is a member of the fixture, so it is unregistered before it is destroyed.
    void TearDown() override { SetEngineHost(nullptr); }
};

TEST_F(ShowErrorTest, PrefixesAndCutsTheMessage) {
    const std::string long300(300, 'x');
    // The last character differs, so a cut one short at 239 would show.
    const std::string exact240 = std::string(239, 'a') + "b";
    struct Case {
        std::string msg;
        std::string shown;
    } cases[] = {
        {"Protected Cell", "Error:Protected Cell"},
        {"", "Error:"},
        {"\rSyntax Error:A1", "Error:\rSyntax Error:A1"},
        {exact240, "Error:" + exact240},
        {long300, "Error:" + std::string(240, 'x')},
        {std::string(240, 'y') + "TAIL", "Error:" + std::string(240, 'y')},
    };
    for (const Case& c : cases) {
        host.boxes.clear();
        ShowError(c.msg);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0], c.shown);
        // The limit of 240 counts the message alone; with the six characters of "Error:" a box
        // holds at most 246.
        EXPECT_LE(host.boxes[0].size(), 246u);
    }
}

TEST_F(ShowErrorTest, BeepsOnceAndStopsTheMacroBeforeTheBox) {
    MacroRunning = 1;
    ShowError("Out of Range");
    // Comparing the whole list also fails on a second beep or a beep after the box.
    EXPECT_EQ(host.events, (std::vector<std::string>{"beep 0", "box"}));
    EXPECT_EQ(MacroRunning, 0);
    ASSERT_EQ(host.macroAtBox.size(), 1u);
    EXPECT_EQ(host.macroAtBox[0], 0);
}

} // namespace
