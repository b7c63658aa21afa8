// A network game's follower at the relay: the Join it sends, what it makes of the relay's
// answers and the host's stream, its pushes and pings, what it tells the player; and its pump
// over a link.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "net/message_codec.h"
#include "net/relay_link.h"
#include "netplay/follower_link.h"
#include "netplay/network_follower.h"

// For the failures' messages.
std::ostream& operator<<(std::ostream& out, const NetworkFollower::News& news) {
    // The kind is printed as its number and the text in quotes, so that an empty text can still be
    // seen. GoogleTest finds the operator by its argument's type, so it must stand in the global
    // namespace with NetworkFollower and not in the unnamed one below.
    return out << "{" << static_cast<int>(news.kind) << ", \"" << news.text << "\"}";
}

namespace {

using namespace std::chrono_literals;
using News = NetworkFollower::News;
using Kind = NetworkFollower::News::Kind;
using Phase = NetworkFollower::Phase;
using TimePoint = NetworkFollower::TimePoint;

// The follower is handed the time with each call, so the tests count from this fixed point and
// wait for nothing. It lies well away from TimePoint{}, so a time left unset cannot pass for it.
const TimePoint kT0 = TimePoint{} + 1000s;
// A well-formed code: sixteen letters of the alphabet that ParseRoomCode takes.
constexpr const char* kCode = "abcdefghijklmnop";

NetworkFollower::Asked AskedFor(uint8_t player = 0) { return {kCode, player, {}, "ws://r/CODE"}; }

// A follower that sent its Join at kT0 and heard `messages` then.
struct Heard {
    // Brings a follower to the state a test begins in. News made on the way is not taken, so the
    // test's first TakeNews also gives what these messages caused.
    explicit Heard(const std::vector<net::Message>& messages, uint8_t player = 0)
        : follower(AskedFor(player)) {
        // Join comes before any message, as it does at the relay; it only returns the message to
        // send, and nothing is sent here.
        EXPECT_TRUE(follower.Join(kT0));
        for (const net::Message& message : messages) follower.Heard(message, kT0);
    }
    NetworkFollower follower;
};

// Typed as net::Message, not net::Joined, so that it can stand in the lists of messages below.
const net::Message kJoined = net::Joined{7};
// Three different bytes, so that settings lost or out of order would show where AwaitStart returns
// them.
const net::Message kStart = net::Start{std::vector<uint8_t>{1, 2, 3}};

// Marks the first and the last of the sixteen bytes, so that a token cut short or shifted does not
// compare equal.
net::SlotToken Token(uint8_t first) {
    net::SlotToken token{};
    token[0] = first;
    token[15] = 0xEE;
    return token;
}

TEST(NetworkFollower, JoinsAsAFollowerWithThePlayerAskedForAndTheSlotToken) {
    net::RoomCode code{};
    // Copies the sixteen characters without the literal's closing zero, for which the array has no
    // room.
    std::copy_n(kCode, code.size(), code.begin());
    struct Case {
        uint8_t player;
        net::SlotToken token;
    };
    // No particular player (0), the players that may be asked for by number, and one with a token,
    // which must go into the Join unchanged.
    const Case cases[] = {{0, {}}, {2, {}}, {4, {}}, {3, Token(0x42)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << int{c.player});
        NetworkFollower follower({kCode, c.player, c.token, ""});
        EXPECT_EQ(follower.Join(kT0),
                  net::Message(net::Join{code, net::Role::Follower, c.player, c.token}));
        // Making the Join is enough to begin the wait for the relay's answer, and there is nothing
        // to tell the player yet.
        EXPECT_EQ(follower.State(), Phase::Asking);
        EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
    }
}

TEST(NetworkFollower, ACodeThatIsNoRoomsJoinsNothingAndSaysSo) {
    // Wrong characters, one letter too few, upper case and an empty text: each is found before
    // anything is sent.
    for (const char* code : {"not-a-code", "abcdefghijklmno", "ABCDEFGHIJKLMNOP", ""}) {
        SCOPED_TRACE(code);
        NetworkFollower follower({code, 0, {}, ""});
        // With no message to send, the follower is cut at once, and the news and WhyCut give the
        // same text.
        EXPECT_EQ(follower.Join(kT0), std::nullopt);
        EXPECT_EQ(follower.State(), Phase::Cut);
        const std::string told =
            "\"" + std::string(code) + "\" is no room code: it has 16 letters and digits";
        EXPECT_EQ(follower.TakeNews(), (std::vector<News>{{Kind::Cut, told}}));
        EXPECT_EQ(follower.WhyCut(), told);
        // AwaitStart has to return here with started false. The test has one thread, so a wait
        // that was not let go would hang it.
        EXPECT_FALSE(follower.Stream().AwaitStart().started);  // a program waiting ends
    }
}

TEST(NetworkFollower, IsInTheRoomAtJoinedAndFollowsFromTheStreamsStart) {
    Heard heard({});
    NetworkFollower& follower = heard.follower;
    // Heard also takes the raw bytes of a message and decodes them itself; the other messages of
    // this test come decoded.
    follower.Heard(net::Encode(kJoined), kT0);  // as bytes from the relay
    EXPECT_EQ(follower.State(), Phase::InRoom);
    follower.Heard(kStart, kT0);
    EXPECT_EQ(follower.State(), Phase::Following);
    // The Start has been heard, so this returns at once, with the settings' bytes alone and
    // nothing of their wire form.
    const StreamFollower::Settings settings = follower.Stream().AwaitStart();
    EXPECT_TRUE(settings.started);
    EXPECT_EQ(settings.bytes, (std::vector<uint8_t>{1, 2, 3}));
    // Joining and starting as they should is no news: only lags, ends, cuts and differences are
    // told in these tests.
    EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
}

// A refusal before the stream began is a room that cannot be joined; once it began, a stream
// cut (never passed over); once the host's game ended, nothing to tell.
TEST(NetworkFollower, ARefusalIsToldAsTheGameStandsWhenItComes) {
    // Status 0, with no key left and no screen digest given.
    const net::Message end = net::End{0, std::nullopt};
    struct Case {
        const char* what;
        std::vector<net::Message> before;
        net::RefusalReason reason;
        Phase phase;
        std::vector<News> told;
    };
    // The same kind of message gives a different text, or none, by what was heard before it. After
    // Joined but before Start the room still counts as not joined; after the End the only news is
    // the End's own, and the phase stays Ended.
    const Case cases[] = {
        {"before Joined",
         {},
         net::RefusalReason::NoSuchRoom,
         Phase::Cut,
         {{Kind::Cut, "cannot join the room ws://r/CODE: there is no such room"}}},
        {"after Joined",
         {kJoined},
         net::RefusalReason::HostGone,
         Phase::Cut,
         {{Kind::Cut, "cannot join the room ws://r/CODE: the host is gone"}}},
        {"in mid-stream",
         {kJoined, kStart, net::NoKey{5}},
         net::RefusalReason::HostGone,
         Phase::Cut,
         {{Kind::Cut, "the host's stream was cut: the host is gone"}}},
        {"after the End",
         {kJoined, kStart, end},
         net::RefusalReason::HostGone,
         Phase::Ended,
         {{Kind::HostsEnd, "the host's game ended with status 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard(c.before);
        NetworkFollower& follower = heard.follower;
        follower.Heard(net::Refused{c.reason}, kT0);
        EXPECT_EQ(follower.State(), c.phase);
        EXPECT_EQ(follower.TakeNews(), c.told);
        // The same refusal again must add nothing: the first one settled the matter and its news
        // has been taken.
        follower.Heard(net::Refused{c.reason}, kT0);
        EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
        if (c.phase == Phase::Cut) {
            // Nothing more is taken once cut: a Start that comes late begins nothing.
            follower.Heard(kStart, kT0);
            EXPECT_EQ(follower.State(), Phase::Cut);
            EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
            // The reason stays readable after TakeNews has emptied the news.
            EXPECT_EQ(follower.WhyCut(), c.told[0].text);
            // Ready although no look or key is there: a program's thread waiting on the stream
            // must wake, or it would wait for a host that sends no more.
            EXPECT_EQ(follower.Stream().Waiting().ready, true);  // the program is let go
            EXPECT_EQ(follower.Due(kT0 + 60s), std::nullopt);    // and pings no more
        }
    }
}

TEST(NetworkFollower, ItsKeysPushForTheSeatOnceTheHostGaveOne) {
    // In the room and following, but without a Seat message, which is what makes a follower a
    // player.
    Heard heard({kJoined, kStart});
    NetworkFollower& follower = heard.follower;
    // Watching: its keys push nothing.
    EXPECT_EQ(follower.Seat(), std::nullopt);
    EXPECT_EQ(follower.Token(), net::SlotToken{});
    EXPECT_EQ(follower.Pressed(HidUsage::ArrowUp), std::nullopt);
    // The seat and its token come together in one message; the token is kept so that a later Join
    // can hand it back.
    follower.Heard(net::Seat{3, Token(9)}, kT0);
    EXPECT_EQ(follower.Seat(), 3);
    EXPECT_EQ(follower.Token(), Token(9));
    // The arrows and the letter keys both steer: up is direction 1 and D is direction 2. KeyI and
    // Enter have no push, even with a seat.
    const std::pair<HidUsage, std::optional<net::Message>> presses[] = {
        {HidUsage::ArrowUp, net::Steer{1}}, {HidUsage::KeyD, net::Steer{2}},
        {HidUsage::Space, net::Space{}},    {HidUsage::KeyI, std::nullopt},
        {HidUsage::Enter, std::nullopt},
    };
    for (const auto& [usage, push] : presses)
        EXPECT_EQ(follower.Pressed(usage), push) << static_cast<int>(usage);
    // Its seat's lag is its round trip: the lag text shows the others'.
    follower.Heard(net::Lag{3, 80}, kT0);
    // Player 3 is this follower itself, so its 80 ms are left out and only player 2's 60 ms are
    // shown. No ping was answered yet, so there is no round trip in the text either.
    follower.Heard(net::Lag{2, 60}, kT0);
    EXPECT_EQ(follower.LagText(), "player 2: 60 ms");
    // Once the host's game has ended, a push serves nothing.
    follower.Heard(net::End{0, std::nullopt}, kT0);
    // The seat is still held, but the phase alone is enough to hold the push back.
    EXPECT_EQ(follower.Pressed(HidUsage::ArrowUp), std::nullopt);
}

// Due gives at most the one message to send at that time. The steps below run through the times in
// order, as the clock would.
TEST(NetworkFollower, PingsEveryTwoSecondsInTheRoomAndMeasuresTheRoundTrip) {
    Heard heard({});
    NetworkFollower& follower = heard.follower;
    EXPECT_EQ(follower.Due(kT0), std::nullopt);  // not before the relay let it in
    follower.Heard(kJoined, kT0);
    const uint32_t first = net::PingClock::kFirstNonce;
    // The first ping is due as soon as the room is joined, and says that no round trip is known
    // yet.
    EXPECT_EQ(follower.Due(kT0), net::Message(net::Ping{first, net::kLagUnknownMs}));
    EXPECT_EQ(follower.Due(kT0 + 1s), std::nullopt);
    follower.Heard(kStart, kT0 + 1s);
    // Two seconds after the first. That one was not answered, so the lag is still unknown, while
    // the nonce goes up by one.
    EXPECT_EQ(follower.Due(kT0 + 2s), net::Message(net::Ping{first + 1, net::kLagUnknownMs}));
    // This ping went out at 2000 ms and its Pong comes at 2045 ms: 45 ms, which the next ping
    // carries to the host.
    follower.Heard(net::Pong{first + 1}, kT0 + 2045ms);
    EXPECT_EQ(follower.LagText(), "round trip 45 ms");
    EXPECT_EQ(follower.Due(kT0 + 4s), net::Message(net::Ping{first + 2, 45}));
    // A keep-alive's Pong measures nothing.
    follower.Heard(net::Pong{1}, kT0 + 4100ms);
    // Had the Pong of nonce 1 been taken as the answer to the ping sent at 4000 ms, the lag would
    // be 100 ms; it stays 45.
    EXPECT_EQ(follower.Due(kT0 + 6s), net::Message(net::Ping{first + 3, 45}));
    follower.Heard(net::End{3, std::nullopt}, kT0 + 6s);
    // A ping would be due by the clock, two seconds after the last, but the host's game has ended.
    EXPECT_EQ(follower.Due(kT0 + 8s), std::nullopt);
}

// The relay answers a Join at once and the host's stream begins at once, a late joiner's too:
// a wait of kAnswerWait for either is given up.
TEST(NetworkFollower, GivesUpWhenTheAnswerOrTheStreamDoesNotCome) {
    {
        Heard heard({});
        // One millisecond before the limit the follower still waits. At exactly 10 s the next call
        // cuts it, so the limit itself is already too late. The time is looked at in Due, which
        // must therefore be called even when no ping is wanted.
        EXPECT_EQ(heard.follower.Due(kT0 + 9999ms), std::nullopt);
        EXPECT_EQ(heard.follower.State(), Phase::Asking);
        EXPECT_EQ(heard.follower.Due(kT0 + 10s), std::nullopt);
        EXPECT_EQ(heard.follower.TakeNews(),
                  (std::vector<News>{
                      {Kind::Cut, "cannot join the room ws://r/CODE: no answer from the relay"}}));
    }
    {
        Heard heard({});
        heard.follower.Heard(kJoined, kT0 + 5s);  // the wait for the stream counts from here
        // Nine seconds after Joined, though fourteen after the Join: the first wait no longer
        // counts. What it returns is the first ping, due since the room was joined.
        EXPECT_TRUE(heard.follower.Due(kT0 + 14s));
        EXPECT_EQ(heard.follower.State(), Phase::InRoom);
        // Ten seconds after Joined the wait for the Start is over, and the cut takes the place of
        // the ping that would go out.
        EXPECT_EQ(heard.follower.Due(kT0 + 15s), std::nullopt);
        EXPECT_EQ(heard.follower.State(), Phase::Cut);
        EXPECT_EQ(heard.follower.TakeNews(),
                  (std::vector<News>{{Kind::Cut,
                                      "cannot join the room ws://r/CODE: the host's stream did "
                                      "not begin"}}));
    }
    {
        // A stream that began has no time limit while anything comes, but a silent one is cut.
        Heard heard({kJoined, kStart});
        // Called for its look at the time; the ping it returns is of no interest here.
        heard.follower.Due(kT0 + 59s);
        EXPECT_EQ(heard.follower.State(), Phase::Following);
        // A Pong that answers no ping is still a sign of life, and the 60 s count again from here:
        // the limit moves from 60 s to 119 s after kT0.
        heard.follower.Heard(net::Pong{1}, kT0 + 59s);
        heard.follower.Due(kT0 + 118s);
        EXPECT_EQ(heard.follower.State(), Phase::Following);
        // Empties the news, so that what is compared below can only come from the last Due.
        heard.follower.TakeNews();
        // 119 - 59 = 60 s of silence, the limit exactly; a second earlier the stream was still
        // followed.
        EXPECT_EQ(heard.follower.Due(kT0 + 119s), std::nullopt);
        EXPECT_EQ(heard.follower.State(), Phase::Cut);
        EXPECT_EQ(heard.follower.TakeNews(),
                  (std::vector<News>{{Kind::Cut,
                                      "the host's stream was cut: nothing came from the host for "
                                      "60 s"}}));
    }
}

TEST(NetworkFollower, FeedsTheStreamToTheProgramsKeyboardAndTellsTheHostsEndAndLags) {
    Heard heard({kJoined, kStart});
    NetworkFollower& follower = heard.follower;
    // What is not the stream's, nor for a peer, is passed over; so are bytes that decode to
    // nothing.
    follower.Heard(net::PeerLeft{3}, kT0);
    // No message has the type 0x7F, so these bytes do not decode. The follower neither cuts the
    // stream for them nor tells of them.
    follower.Heard(std::vector<uint8_t>{0x7F, 0, 0}, kT0);
    follower.Heard(net::NoKey{4}, kT0);
    follower.Heard(net::Lag{3, 60}, kT0);
    follower.Heard(net::Key{'a', 30}, kT0);
    follower.Heard(net::Lag{3, net::kLagUnknownMs}, kT0);
    // Four looks that found no key and the one that found 'a' make five; the lags heard between
    // them count for nothing.
    EXPECT_EQ(follower.Stream().Waiting().looks, 5u);
    // The later lag replaces the 60 ms heard first: unknown is given as no value, not as the
    // wire's number for it.
    EXPECT_EQ(follower.Stream().LagMs(3), std::nullopt);
    follower.Heard(net::End{7, std::nullopt}, kT0);
    EXPECT_EQ(follower.State(), Phase::Ended);
    EXPECT_EQ(follower.Stream().HostsEnd(), 7);
    // News keeps the order in which the messages were heard, and the second lag of a player does
    // not overwrite the first one's news.
    EXPECT_EQ(follower.TakeNews(), (std::vector<News>{
                                       {Kind::Lag, "lag of player 3: 60 ms"},
                                       {Kind::Lag, "lag of player 3: unknown"},
                                       {Kind::HostsEnd, "the host's game ended with status 7"},
                                   }));
    Keyboard keyboard;
    EXPECT_EQ(follower.Stream().Idle(keyboard), StreamFollower::Step::Wait);
    // The host's End by itself is no difference: the program has not ended here, so there is
    // nothing to compare it with.
    EXPECT_FALSE(follower.Mismatched());
}

TEST(NetworkFollower, TellsEachDifferenceFromTheHostsGameOnce) {
    Heard heard({kJoined, kStart});
    NetworkFollower& follower = heard.follower;
    // The fixture has already passed one Start, so this is a second one. It makes a mismatch and
    // does not begin the game again.
    follower.Heard(kStart, kT0);  // begun a second time
    EXPECT_TRUE(follower.Mismatched());
    const std::vector<News> first = {
        {Kind::Mismatch, "not the host's game: the host's stream began a second time"}};
    EXPECT_EQ(follower.TakeNews(), first);
    // TakeNews hands its news over once; Mismatched stays true, but the text is not told again.
    EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
    follower.Heard(net::End{0, std::nullopt}, kT0);
    // Status 3 against the host's 0. The End above carries no screen digest, so it is the status
    // that differs.
    follower.Stream().ProgramEnded(3, 0);  // on the program's thread
    // Only what is new since the last call: the End, heard first, and then the program's own end.
    // The first difference is not repeated.
    EXPECT_EQ(follower.TakeNews(),
              (std::vector<News>{
                  {Kind::HostsEnd, "the host's game ended with status 0"},
                  {Kind::Mismatch,
                   "not the host's game: the program ended with status 3, the host's with 0"}}));
    EXPECT_EQ(follower.TakeNews(), std::vector<News>{});
}

TEST(NetworkFollower, AClosedLinkIsTheRoomNotJoinedOrTheStreamCutUnlessTheHostsGameEnded) {
    struct Case {
        std::vector<net::Message> before;
        // Without a reason the test calls Closed with no argument, and the text then says that the
        // relay closed the connection.
        std::optional<std::string> why;
        std::vector<News> told;
    };
    // What was heard before decides the text: without a Start the room was not joined, even after
    // Joined; with one the stream was cut; after the End the closing is expected and tells
    // nothing.
    const Case cases[] = {
        {{},
         std::nullopt,
         {{Kind::Cut, "cannot join the room ws://r/CODE: the relay closed the connection"}}},
        {{},
         "Connection refused",
         {{Kind::Cut, "cannot join the room ws://r/CODE: Connection refused"}}},
        {{kJoined},
         std::nullopt,
         {{Kind::Cut, "cannot join the room ws://r/CODE: the relay closed the connection"}}},
        {{kJoined, kStart},
         std::nullopt,
         {{Kind::Cut, "the host's stream was cut: the relay closed the connection"}}},
        {{kJoined, kStart, net::End{255, std::nullopt}},
         std::nullopt,
         {{Kind::HostsEnd, "the host's game ended with status 255"}}},
    };
    for (const Case& c : cases) {
        // Names the case by its last news, so each case must expect at least one.
        SCOPED_TRACE(c.told.back().text);
        Heard heard(c.before);
        NetworkFollower& follower = heard.follower;
        if (c.why)
            follower.Closed(*c.why);
        else
            follower.Closed();
        follower.Closed();  // told once
        EXPECT_EQ(follower.TakeNews(), c.told);
        // The program's keyboard ends where the stream did.
        Keyboard keyboard;
        // Await must come back with Spent and not block, in each of the cases, also where no
        // stream ever began; otherwise the program's thread could not finish.
        EXPECT_EQ(follower.Stream().Await(keyboard), StreamFollower::Step::Spent);
    }
}

TEST(NetworkFollower, NamesTheRoomByItsCodeWhenNotToldOtherwise) {
    // The fourth field is empty, so there is no name to show and the code takes its place in the
    // text.
    NetworkFollower follower({kCode, 0, {}, ""});
    ASSERT_TRUE(follower.Join(kT0));
    follower.Heard(net::Refused{net::RefusalReason::RoomFull}, kT0);
    // Built with RefusalText, so this test holds to the room's name and the form of the text, not
    // to the wording of the reason.
    EXPECT_EQ(follower.WhyCut(), std::string("cannot join the room ") + kCode + ": " +
                                     net::RefusalText(net::RefusalReason::RoomFull));
}

// A link of the test's own: what it will receive, in order, and what was sent on it.
class FakeLink final : public net::RelayLink {
  public:
    // Does not wait, whatever timeout it is given: an empty queue is at once "nothing came". The
    // tests therefore run without delay, but all that is to be received must be queued beforehand.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds) override {
        ++receives;
        if (incoming.empty()) return std::nullopt;
        std::vector<uint8_t> bytes = std::move(incoming.front());
        incoming.pop_front();
        return bytes;
    }
    // Closed only once the queue is empty, so that messages which came before the connection ended
    // are still heard. A test may thus queue messages and set closed together.
    bool Closed() const override { return closed && incoming.empty(); }
    void Comes(const net::Message& message) { incoming.push_back(net::Encode(message)); }
    // Decodes what was sent, so that tests compare messages and not bytes. std::get throws if
    // something went out that does not decode, which fails the test.
    std::vector<net::Message> Sent() const {
        std::vector<net::Message> messages;
        for (const auto& bytes : sent)
            messages.push_back(std::get<net::Message>(net::Decode(bytes)));
        return messages;
    }

    std::deque<std::vector<uint8_t>> incoming;
    std::vector<std::vector<uint8_t>> sent;
    // Set by a test to end the connection. Sending fails from then on, while receiving goes on
    // until the queue is empty.
    bool closed = false;
    int receives = 0;

  private:
    // Copies the bytes, as the span does not own them and the caller's buffer may be gone when the
    // test looks.
    bool SendMessage(std::span<const uint8_t> bytes) override {
        if (closed) return false;
        sent.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
};

TEST(FollowerLink, JoinsAndStopsAtTheStreamsStartThenPumpsAllThatCame) {
    FakeLink link;
    for (const net::Message& message :
         {kJoined, net::Message(net::Seat{2, {}}), kStart, net::Message(net::NoKey{3}),
          net::Message(net::Key{' ', 57})})
        link.Comes(message);
    NetworkFollower follower(AskedFor(2));
    // JoinOver sends the Join and hears messages until the Start. All it needs is already queued,
    // so it has no reason to wait.
    EXPECT_TRUE(JoinOver(follower, link));
    EXPECT_EQ(follower.State(), Phase::Following);
    EXPECT_EQ(follower.Seat(), 2);
    // Of the five messages queued, Joined, Seat and Start were taken; the NoKey and the Key are
    // left for the pump.
    EXPECT_EQ(link.incoming.size(), 2u);  // the program starts before the rest is heard
    const std::vector<net::Message> sent = link.Sent();
    ASSERT_FALSE(sent.empty());
    // Only the first message is looked at: a ping may follow the Join, but nothing may go out
    // ahead of it.
    const auto* join = std::get_if<net::Join>(&sent.front());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->player, 2);

    PressOver(follower, link, HidUsage::ArrowLeft);
    PressOver(follower, link, HidUsage::KeyQ);  // pushes nothing
    // The last message sent is still the steer left, which shows both that the arrow was sent and
    // that KeyQ sent nothing after it.
    EXPECT_EQ(link.Sent().back(), net::Message(net::Steer{4}));
    // A timeout of zero still takes everything queued, not just one message.
    PumpOver(follower, link, 0ms);
    EXPECT_TRUE(link.incoming.empty());
    // Three looks without a key and one that found the space: both messages reached the stream, in
    // one call.
    EXPECT_EQ(follower.Stream().Waiting().looks, 4u);
    // The queue is empty by now, so the link counts as closed at once, and the next pump has to
    // pass that on to the follower.
    link.closed = true;
    PumpOver(follower, link, 0ms);
    EXPECT_EQ(follower.State(), Phase::Cut);
    EXPECT_EQ(follower.TakeNews().back(),
              (News{Kind::Cut, "the host's stream was cut: the relay closed the connection"}));
}

TEST(FollowerLink, AJoinRefusedOrALinkThatClosesIsWhyNot) {
    {
        FakeLink link;
        link.Comes(net::Refused{net::RefusalReason::NoSuchRoom});
        NetworkFollower follower(AskedFor());
        const Expected<void> joined = JoinOver(follower, link);
        // Checked first, because error() may only be read where no value is held.
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error(), "cannot join the room ws://r/CODE: there is no such room");
    }
    {
        FakeLink link;
        link.Comes(kJoined);
        // Joined is still received, as the link does not count as closed before its queue is
        // empty. Then no Start can come, and JoinOver must return with the reason and not wait for
        // one.
        link.closed = true;
        NetworkFollower follower(AskedFor());
        const Expected<void> joined = JoinOver(follower, link);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error(),
                  "cannot join the room ws://r/CODE: the relay closed the connection");
    }
}

}  // namespace
