// The one hand-off of a program's keyboard looks that every machine makes: to each watcher (a
// recorder, a stream) in order, the break with its place among the looks for it, the key left
// in the buffer taken once for all of them, the last screen's digest, and the round's picture
// to a follower without the video's lock held.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "pc/scripts/look_hand_off.h"
#include "pc/video/picture_digest.h"

namespace {

// Writes what it is handed as words.
class Log : public LookWatcher {
  public:
    void FoundNoKey() override { items.push_back("none"); }
    void KeyTaken(BiosKey key) override { items.push_back("key " + std::to_string(key.ch)); }
    void FoundNoBreak(bool keyWaits) override {
        items.push_back(keyWaits ? "no break, a key waits" : "no break");
    }
    void BreakTaken(uint32_t check) override {
        items.push_back("break at " + std::to_string(check));
    }
    void RoundEnded(const Framebuffer& picture) override {
        items.push_back("round " + std::to_string(picture.width));
    }
    void ProgramEnded(int status, std::optional<BiosKey> left, uint64_t screenDigest) override {
        items.push_back("end " + std::to_string(status) + " left " +
                        (left ? std::to_string(left->ch) : "none") + " screen " +
                        std::to_string(screenDigest));
    }
    std::vector<std::string> items;
};

// A follower whose round end needs the video's lock, as a follower's does when the thread that
// brings the host's round end draws under that lock.
class LockingFollower : public LookFollower {
  public:
    explicit LockingFollower(const Video& video) : video_(video) {}
    Step Idle(Keyboard&) override { return Step::Wait; }
    Step Await(Keyboard&) override { return Step::Wait; }
    bool BreakLooked(Keyboard&) override { return true; }
    void RoundEnded(const Framebuffer& picture) override {
        // Kept past the call: a lock held around it is let go by then, and the drawing ends.
        drawing_ = std::async(std::launch::async, [this] { auto lock = video_.Lock(); });
        lockFree = drawing_.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        width = picture.width;
    }
    void ProgramEnded(int status, uint64_t screenDigest) override {
        ended = status;
        endedOn = screenDigest;
    }
    std::optional<int> HostsEnd() const override { return hostsEnd; }
    Backlog Waiting() const override { return {}; }

    bool lockFree = false;
    int width = 0;
    std::optional<int> ended;
    uint64_t endedOn = 0;
    std::optional<int> hostsEnd;

  private:
    const Video& video_;
    std::future<void> drawing_;
};

TEST(LookHandOff, EveryWatcherGetsTheLooksInOrderAndTheKeyLeftOnce) {
    Log recorder, publisher;
    LookHandOff handOff;
    handOff.Watch(&recorder);
    handOff.Watch(nullptr);
    handOff.Watch(&publisher);
    Video video;
    video.graphics.width = 320;
    Keyboard keyboard;
    keyboard.Push({'y', 21});
    keyboard.Push({'z', 44});

    handOff.FoundNoKey();
    handOff.KeyTaken({'x', 45});
    // The break's place: the looks for it since that key, its own word taken among them.
    handOff.FoundNoBreak(false);
    handOff.KeyTaken(Keyboard::kBreakWord);
    handOff.FoundNoBreak(true);
    handOff.BreakTaken();
    handOff.GraphicsClosing(video);
    video.graphicsShown = true;
    handOff.ProgramEnded(3, keyboard, video);

    const std::string screen = std::to_string(PictureDigest(video.graphics));
    const std::vector<std::string> expected = {"none",
                                               "key 120",
                                               "no break",
                                               "key 0",
                                               "no break, a key waits",
                                               "break at 3",
                                               "round 320",
                                               "end 3 left 121 screen " + screen};
    EXPECT_EQ(recorder.items, expected);
    EXPECT_EQ(publisher.items, expected);
    EXPECT_EQ(keyboard.Take(), (BiosKey{'z', 44})) << "only the first key left is taken";
}

TEST(LookHandOff, TheFollowerComparesACopyOfThePictureWithoutTheVideosLock) {
    Video video;
    video.graphics.width = 640;
    LockingFollower follower(video);
    Log publisher;
    LookHandOff handOff;
    handOff.Watch(&publisher);
    handOff.Follow(&follower);
    handOff.GraphicsClosing(video);
    EXPECT_TRUE(follower.lockFree);
    EXPECT_EQ(follower.width, 640);
    EXPECT_EQ(publisher.items, std::vector<std::string>{"round 640"});
}

TEST(LookHandOff, WithoutWatchersTheKeyLeftStaysAndTheFollowerGetsTheEnd) {
    Video video;
    LockingFollower follower(video);
    LookHandOff handOff;
    handOff.Follow(&follower);
    Keyboard keyboard;
    keyboard.Push({'q', 16});
    video.text.Write('A', 7);
    handOff.ProgramEnded(7, keyboard, video);
    EXPECT_EQ(follower.ended, 7);
    EXPECT_EQ(follower.endedOn, TextDigest(video.text)) << "the text screen, no graphics open";
    EXPECT_TRUE(keyboard.HasKey());
}

// A run whose keys ran out ends with the followed run's status where it ended there, else with
// the machine's own status for a cut.
TEST(LookHandOff, EndStatusIsTheHostsOnceItsEndCame) {
    LookHandOff alone;
    EXPECT_EQ(alone.EndStatus(124), 124);
    Video video;
    LockingFollower follower(video);
    LookHandOff following;
    following.Follow(&follower);
    EXPECT_EQ(following.EndStatus(255), 255);
    follower.hostsEnd = 0;
    EXPECT_EQ(following.EndStatus(255), 0);
}

}  // namespace
