#pragma once
// A machine with no window: the keyboard is a key script, read as the program asks for keys;
// the clock is virtual and moves only when the program reads it or waits; the text screens
// the program waits on can be recorded.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "netplay/stream_follower.h"
#include "netplay/stream_publisher.h"
#include "pc/machine.h"
#include "pc/scripts/key_script.h"
#include "pc/scripts/key_script_player.h"
#include "pc/scripts/look_hand_off.h"

struct HeadlessOptions {
    KeyScript keys;
    uint64_t clockStartUs = 12ull * 3600 * 1000000;  // 12:00:00.00
    uint64_t clockStepUs = 1000;                     // added by every clock reading
    bool graphics = true;                            // false: no graphics mode can open
    std::ostream* screens = nullptr;                 // where screen records go, if anywhere
    // Where the graphics screens go as PNG files, if anywhere: round-NNN.png each time one
    // closes, final.png for one still open when the run ends.
    std::string snapshotDir;
    // Called at each look that finds the buffer empty, before the key script, with the looks
    // that found no key so far: it may push keys, as a network game's host puts its remote
    // players' keys there (netplay/network_host.h). A key it pushes is what that look finds.
    std::function<void(Keyboard& keyboard, uint64_t idleChecks)> remoteKeys;
    // A network game's host: what each look found, each round's picture and the end go to
    // this stream as they happen.
    StreamPublisher* publisher = nullptr;
    // A follower: the keyboard is this host's stream instead of the key script, and each
    // round's picture and the end are compared with the host's. A run that reaches the
    // stream's End at a look (or a look for the break) ends there with the host's status (the
    // host was ended there).
    StreamFollower* follower = nullptr;
};

class HeadlessMachine : public Machine {
  public:
    // The exit status of a run whose key script ran out while the program waited for a key.
    static constexpr int kScriptSpentStatus = 124;

    explicit HeadlessMachine(HeadlessOptions options);

    void KeyboardIdle() override;
    void AwaitKey() override;
    TimeOfDay Clock() override;
    void Sleep(uint16_t ms) override;
    bool CanShowGraphics() const override { return options_.graphics; }
    void GraphicsClosing() override;
    void ProgramEnded(int status) override;
    void BreakLooked() override;
    void FoundNoKey() override;
    void KeyTaken(BiosKey key) override;
    void FoundNoBreak(bool keyWaits) override;
    void BreakTaken() override;

    // True when the run ended because the key script was spent.
    bool ScriptSpent() const { return scriptSpent_; }
    // True when a snapshot could not be written (each failure is told on standard error).
    bool SnapshotFailed() const { return snapshotFailed_; }
    uint64_t ClockUs() const { return clockUs_; }
    // Key checks made so far that found no key.
    uint64_t IdleChecks() const { return idleChecks_; }

  private:
    [[noreturn]] void EndScript();
    // A record of the text screen, if it is shown and changed since the last record.
    void RecordIfChanged();
    void Record(const std::string& what);
    void Snapshot(const std::string& name);
    KeyScriptPlayer::Step Idle();
    KeyScriptPlayer::Step Await();

    HeadlessOptions options_;
    KeyScriptPlayer keys_;
    LookHandOff handOff_;
    uint64_t clockUs_;
    bool scriptSpent_ = false;
    uint64_t idleChecks_ = 0;

    int recordCount_ = 0;
    bool recordedAny_ = false;
    uint64_t lookedAtChanges_ = 0;  // the video's changes when the screen was last compared
    int snapshotCount_ = 0;
    bool snapshotFailed_ = false;
    TextScreen lastRecorded_;
};
