// Game controllers steering the players: which key word a push gives, the stick's dead zone,
// and SDL's virtual controllers (no hardware) connected, pushed and pulled out.

#include <gtest/gtest.h>

#include <vector>

#include "machines/window/game_pads.h"
#include "pc/keyboard/pad_steering.h"

namespace {

TEST(PadKeyWord, IsTheKeyboardsWordForTheConfiguredKey) {
    struct Case {
        uint8_t code;
        int direction;
        std::optional<BiosKey> word;
    };
    const Case cases[] = {
        {'w', 1, BiosKey{'w', 17}},  // a letter: its own key
        {'W', 1, BiosKey{'W', 17}},  // with Shift
        {'8', 1, BiosKey{'8', 9}},   // a digit, from the digit row
        {' ', 3, BiosKey{' ', 57}},
        {72, 1, BiosKey{0, 72}},  // the up arrow's scan code for up:
                                  // the arrow key
        {77, 2, BiosKey{0, 77}},
        {80, 3, BiosKey{0, 80}},
        {75, 4, BiosKey{0, 75}},
        {72, 3, BiosKey{'H', 35}},  // for another direction it is the capital H
        {26, 2, BiosKey{26, 44}},   // Ctrl+Z, as a file cut short gives every key
        {200, 1, BiosKey{200, 0}},  // no key types it alone
        {0, 1, std::nullopt},       // no key gives the code 0 alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "code " << int(c.code) << ", direction " << c.direction);
        EXPECT_EQ(PadKeyWord(c.code, c.direction), c.word);
    }
}

TEST(StickDirection, PointsOutsideTheDeadZoneAndHoldsUntilNearlyBack) {
    struct Case {
        int x, y;
        std::optional<int> held, direction;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, std::nullopt},
        {16000, 0, std::nullopt, std::nullopt},  // inside the dead zone
        {20000, 0, std::nullopt, 2},
        {-20000, 3000, std::nullopt, 4},
        {1000, -32768, std::nullopt, 1},
        {0, 32767, std::nullopt, 3},
        {-25000, 30000, std::nullopt, 3},  // the stronger axis wins
        {10000, 0, 2, 2},                  // on its way back, still pointing
        {5000, 0, 2, std::nullopt},        // back
        {0, -20000, 2, 1},                 // swept round to another direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(StickDirection(c.x, c.y, c.held), c.direction);
    }
}

// Player p's keys: 'a' + 4 (p - 1) + direction - 1, so every key names its player and direction;
// player 2 has the arrows, as the shipped settings give them.
SteeringKeys TestKeys() {
    SteeringKeys keys{};
    for (int p = 1; p <= 4; ++p)
        for (int d = 1; d <= 4; ++d) keys[p][d] = static_cast<uint8_t>('a' + 4 * (p - 1) + d - 1);
    keys[2] = {0, 72, 77, 80, 75};
    return keys;
}

class VirtualPads : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
        pads_ = std::make_unique<GamePads>();
        Pump();
    }
    void TearDown() override {
        pads_.reset();
        for (SDL_Joystick* joystick : opened_) SDL_JoystickClose(joystick);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    }

    // Connects a virtual game controller; its joystick, opened.
    SDL_Joystick* Connect() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        opened_.push_back(joystick);
        Pump();
        return joystick;
    }
    void Disconnect(SDL_Joystick* joystick) {
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick);
        std::erase(opened_, joystick);
        Pump();
    }
    void Press(SDL_Joystick* joystick, SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(joystick, button, 1);
        Pump();
        SDL_JoystickSetVirtualButton(joystick, button, 0);
        Pump();
    }
    void Stick(SDL_Joystick* joystick, int16_t x, int16_t y) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, x);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, y);
        Pump();
    }
    void Pump() {
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        SDL_Event event;
        // The window puts each push's key into the keyboard so.
        while (SDL_PollEvent(&event))
            if (const std::optional<PadPush> push = pads_->Take(event))
                if (const std::optional<BiosKey> word = PadPushKey(TestKeys(), *push))
                    keyboard_.Push(*word);
    }
    std::vector<BiosKey> Keys() {
        std::vector<BiosKey> keys;
        while (auto key = keyboard_.Take()) keys.push_back(*key);
        return keys;
    }

    Keyboard keyboard_;
    std::unique_ptr<GamePads> pads_;
    std::vector<SDL_Joystick*> opened_;
};

BiosKey Letter(char c, uint8_t scan) { return {static_cast<uint8_t>(c), scan}; }

TEST_F(VirtualPads, EachPadSteersThePlayerOfItsTurnToConnect) {
    SDL_Joystick* first = Connect();
    SDL_Joystick* second = Connect();
    Press(first, SDL_CONTROLLER_BUTTON_DPAD_UP);
    Press(second, SDL_CONTROLLER_BUTTON_DPAD_UP);
    Press(second, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    Press(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Press(first, SDL_CONTROLLER_BUTTON_A);
    Press(second, SDL_CONTROLLER_BUTTON_START);
    Press(first, SDL_CONTROLLER_BUTTON_B);  // steers nothing
    const std::vector<BiosKey> expected = {Letter('a', 30), {0, 72},         {0, 75},
                                           Letter('b', 48), Letter(' ', 57), Letter(' ', 57)};
    EXPECT_EQ(Keys(), expected);
}

TEST_F(VirtualPads, APadThatGoesLeavesItsPlayerToTheNextThatComes) {
    SDL_Joystick* first = Connect();
    SDL_Joystick* second = Connect();
    Disconnect(first);
    Press(second, SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // still player 2
    SDL_Joystick* third = Connect();                 // takes player 1
    SDL_Joystick* fourth = Connect();                // player 3
    Press(third, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(fourth, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const std::vector<BiosKey> expected = {{0, 80}, Letter('c', 46), Letter('k', 37)};
    EXPECT_EQ(Keys(), expected);
}

// Four pads connected at once each steer their own player, pushed in turn from the last to
// the first; a fifth steers nothing.
TEST_F(VirtualPads, FourPadsAtOnceEachSteerTheirOwnPlayer) {
    std::vector<SDL_Joystick*> pads;
    for (int i = 0; i < 5; ++i) pads.push_back(Connect());
    const SDL_GameControllerButton directions[] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT};
    std::vector<BiosKey> keys;  // taken after each direction: the buffer holds 15
    for (SDL_GameControllerButton direction : directions) {
        for (int pad = 4; pad >= 0; --pad) Press(pads[pad], direction);
        for (BiosKey key : Keys()) keys.push_back(key);
    }
    // Each direction: player 4's key, 3's, 2's (the arrows), 1's.
    const std::vector<BiosKey> expected = {
        Letter('m', 50), Letter('i', 23), {0, 72}, Letter('a', 30),
        Letter('n', 49), Letter('j', 36), {0, 77}, Letter('b', 48),
        Letter('o', 24), Letter('k', 37), {0, 80}, Letter('c', 46),
        Letter('p', 25), Letter('l', 38), {0, 75}, Letter('d', 32),
    };
    EXPECT_EQ(keys, expected);
}

TEST_F(VirtualPads, TheStickGivesOneKeyPerPushOutOfTheDeadZone) {
    SDL_Joystick* pad = Connect();
    Stick(pad, 10000, 0);  // inside the dead zone
    Stick(pad, 30000, 0);  // right
    Stick(pad, 32767, 0);  // held: nothing more
    Stick(pad, 12000, 0);  // not back yet
    Stick(pad, 30000, 0);
    Stick(pad, 0, 0);       // back
    Stick(pad, 0, -30000);  // up
    Stick(pad, -30000, 0);  // swept round to the left
    const std::vector<BiosKey> expected = {Letter('b', 48), Letter('a', 30), Letter('d', 32)};
    EXPECT_EQ(Keys(), expected);
}

}  // namespace
