// The messages of network play as bytes: each encodes as the wire format says and decodes
// back, and every malformed message is refused with the reason, never read in part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/message_codec.h"

namespace {

using namespace net;

// Spaces are skipped only between bytes, so a case can set its header, length and body apart: "01
// 0100 04" gives 01, 01, 00, 04. The two digits of a byte must stand together, and the digits must
// be even in number: the loop needs a whole pair, so a single digit at the end is dropped without
// a word.
std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// Spells the run as text and lets Hex read it, so hexByte has to be two digits for n to count
// bytes: Repeat("ab", 16) is sixteen bytes of 0xab.
std::vector<uint8_t> Repeat(const std::string& hexByte, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += hexByte;
    return Hex(text);
}

// Takes a by value and returns it lengthened, so neither of the caller's vectors changes.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Dereferenced unchecked, so the text must stay a good code: sixteen characters, here eight
// letters, the digits 2 to 7 and two more letters.
const RoomCode kCode = *ParseRoomCode("abcdefgh234567zz");
// The characters of kCode as ASCII bytes, written out by hand; the two must be changed together.
// It begins and ends without a space, which Hex allows, as each piece joined to it holds whole
// bytes.
const std::string kCodeHex = "6162636465666768323334353637 7a7a";
// One value in every byte lets a case write the expected token with Repeat: Slot(0xab) goes with
// Repeat("ab", 16).
SlotToken Slot(uint8_t fill) {
    SlotToken token;
    token.fill(fill);
    return token;
}
// A host token is 32 bytes where a slot token is 16, so its expected bytes are a Repeat of 32.
// That is why Opened and Resume have a body of 0x30 = 48 bytes: 16 of code and 32 of token.
HostToken HostOf(uint8_t fill) {
    HostToken token;
    token.fill(fill);
    return token;
}

// A message and the bytes it must have on the wire. The bytes are written by hand and not taken
// from Encode, so that a mistake made alike in Encode and Decode still shows.
struct WireCase {
    const char* name;
    Message message;
    std::vector<uint8_t> bytes;
    // GoogleTest finds this by the argument's type and prints the case's name in a failure, in
    // place of a dump of the object's raw bytes.
    friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }
};

class WireFormat : public testing::TestWithParam<WireCase> {};

// Encoding and decoding are each held against the same handwritten bytes, not only against one
// another, so a change of the format on both sides fails here too.
TEST_P(WireFormat, EncodesAsTheFormatSaysAndDecodesBack) {
    const WireCase& c = GetParam();
    EXPECT_EQ(Encode(c.message), c.bytes);
    const auto decoded = Decode(c.bytes);
    // Stops the case here if Decode refused the bytes, as std::get below would throw on the wrong
    // alternative; the error's number is printed for the failure.
    ASSERT_TRUE(std::holds_alternative<Message>(decoded))
        << "error " << static_cast<int>(std::get<DecodeError>(decoded));
    EXPECT_TRUE(std::get<Message>(decoded) == c.message);
    // CheckFrame must find the same type from the frame as the message has. Had it refused the
    // frame, std::get would throw, which fails the test as well.
    EXPECT_EQ(std::get<MessageType>(CheckFrame(c.bytes)), TypeOf(c.message));
}

// A message is a type byte, a body length of two bytes, low byte first, and the body.
// Ping{0x04030201, 0x0605} is 03, then 0600 for six bytes, then 01020304 and 0506. The largest
// settings give 3301, 0x133 = 307: version, presence byte and 305 bytes. An optional value left
// out keeps its place as zeros behind a presence byte of 0, so an End is 13 bytes in each case.
// FromPeer and ToPeer carry a whole message, header included, after the peer's four bytes: 4 + 4 =
// 8 for a Steer.
INSTANTIATE_TEST_SUITE_P(
    EveryType, WireFormat,
    testing::Values(
        WireCase{"SteerLeft", Steer{4}, Hex("01 0100 04")},
        WireCase{"Space", Space{}, Hex("02 0000")},
        WireCase{"PingLittleEndian", Ping{0x04030201, 0x0605}, Hex("03 0600 01020304 0506")},
        WireCase{"PingOfNoLagYet", Ping{7}, Hex("03 0600 07000000 ffff")},
        WireCase{"Pong", Pong{0xfffffffe}, Hex("08 0400 feffffff")},
        WireCase{"Seat", Seat{3, Slot(0xab)}, Concat(Hex("09 1100 03"), Repeat("ab", 16))},
        WireCase{"StartWithoutSettings", Start{}, Hex("10 0200 01 00")},
        WireCase{"StartWithSettings", Start{std::vector<uint8_t>{'v', 'g', 'a', 13, 10}},
                 Hex("10 0700 01 01 7667610d0a")},
        WireCase{"StartWithLargestSettings", Start{std::vector<uint8_t>(kMaxSettingsBytes, 'x')},
                 Concat(Hex("10 3301 01 01"), Repeat("78", kMaxSettingsBytes))},
        WireCase{"NoKey", NoKey{70000}, Hex("11 0500 70110100 00")},
        WireCase{"NoKeyAfterLooksForTheBreak", NoKey{30, 1}, Hex("11 0500 1e000000 01")},
        WireCase{"KeyExtended", Key{0, 72}, Hex("12 0300 00 48 00")},
        WireCase{"KeyAfterLooksForTheBreak", Key{'w', 17, 255}, Hex("12 0300 77 11 ff")},
        WireCase{"NoBreak", NoBreak{0x10203}, Hex("17 0400 03020100")},
        WireCase{"Break", Break{}, Hex("13 0000")},
        WireCase{"RoundEnd", RoundEnd{258, 0x0807060504030201},
                 Hex("14 0a00 0201 0102030405060708")},
        WireCase{"EndWithoutKeyLeft", End{3, std::nullopt, 0x1122334455667788},
                 Hex("15 0d00 03 00 00 00 01 8877665544332211")},
        WireCase{"EndWithKeyLeft", End{0, KeyWord{'w', 17}, 0},
                 Hex("15 0d00 00 01 77 11 01 0000000000000000")},
        WireCase{"EndAtOnceWithoutScreen", End{255, std::nullopt, std::nullopt},
                 Hex("15 0d00 ff 00 00 00 00 0000000000000000")},
        WireCase{"Lag", Lag{2, 0x0150}, Hex("16 0300 02 5001")},
        WireCase{"LagUnknown", Lag{4, kLagUnknownMs}, Hex("16 0300 04 ffff")},
        WireCase{"Open", Open{}, Hex("20 0000")},
        WireCase{"Opened", Opened{kCode, HostOf(7)},
                 Concat(Hex("21 3000" + kCodeHex), Repeat("07", 32))},
        WireCase{"JoinPadAskingForPlayer3", Join{kCode, Role::Pad, 3, Slot(1)},
                 Concat(Hex("22 2200" + kCodeHex + "02 03"), Repeat("01", 16))},
        WireCase{"JoinFollowerAnyPlayer", Join{kCode, Role::Follower, 0, Slot(0)},
                 Concat(Hex("22 2200" + kCodeHex + "01 00"), Repeat("00", 16))},
        WireCase{"Joined", Joined{9}, Hex("23 0400 09000000")},
        WireCase{"Resume", Resume{kCode, HostOf(0xee)},
                 Concat(Hex("24 3000" + kCodeHex), Repeat("ee", 32))},
        WireCase{"PeerJoined", PeerJoined{0x01000002, Role::Pad, 0, Slot(5)},
                 Concat(Hex("25 1600 02000001 02 00"), Repeat("05", 16))},
        WireCase{"PeerLeft", PeerLeft{1}, Hex("26 0400 01000000")},
        WireCase{"FromPeerSteer", FromPeer{2, Hex("01 0100 02")}, Hex("27 0800 02000000 01010002")},
        WireCase{"ToPeerPong", ToPeer{3, Hex("08 0400 01000000")},
                 Hex("28 0b00 03000000 080400 01000000")},
        WireCase{"DropPeer", DropPeer{4}, Hex("29 0400 04000000")},
        WireCase{"Refused", Refused{RefusalReason::WrongToken}, Hex("2a 0100 03")}),
    [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// Bytes that must not decode, and the one reason Decode must give for them.
struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    DecodeError error;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class Refusal : public testing::TestWithParam<BadCase> {};

TEST_P(Refusal, IsRefusedWithItsReason) {
    const BadCase& c = GetParam();
    const auto decoded = Decode(c.bytes);
    // Checked before the reason is read, since std::get would throw had the bytes decoded to a
    // message.
    ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded));
    // Compared as numbers, so that a failure prints both reasons in a readable form.
    EXPECT_EQ(static_cast<int>(std::get<DecodeError>(decoded)), static_cast<int>(c.error));
}

// Where bytes break two rules, the reason expected fixes the order of the checks. BodyCutShort
// announces 4 bytes, wrong for a Ping, but has only 3: Truncated comes first. BodyBeyondTheCap has
// all its 0x201 = 513 bytes and is TooLarge. BadLength stands both for bytes left over and for a
// length its type cannot have, such as 0x134 = 308 for 306 bytes of settings. A value behind a
// presence byte of 0 must be zero. Whatever is wrong inside a FromPeer, even an inner message cut
// short, is a BadValue of the wrapper.
INSTANTIATE_TEST_SUITE_P(
    Malformed, Refusal,
    testing::Values(
        BadCase{"Empty", {}, DecodeError::Truncated},
        BadCase{"HalfAHeader", Hex("01 01"), DecodeError::Truncated},
        BadCase{"BodyCutShort", Hex("03 0400 010203"), DecodeError::Truncated},
        BadCase{"BytesAfterTheMessage", Hex("02 0000 00"), DecodeError::BadLength},
        BadCase{"BodyBeyondTheCap", Concat(Hex("10 0102 01 01"), Repeat("00", 511)),
                DecodeError::TooLarge},
        BadCase{"UnknownType", Hex("04 0000"), DecodeError::UnknownType},
        BadCase{"UnknownTypeZero", Hex("00 0000"), DecodeError::UnknownType},
        BadCase{"UnknownHighType", Hex("ff 0100 00"), DecodeError::UnknownType},
        BadCase{"SteerTooLong", Hex("01 0200 0101"), DecodeError::BadLength},
        BadCase{"PingWithoutItsLag", Hex("03 0400 01020304"), DecodeError::BadLength},
        BadCase{"SpaceWithBody", Hex("02 0100 20"), DecodeError::BadLength},
        BadCase{"SteerDirectionZero", Hex("01 0100 00"), DecodeError::BadValue},
        BadCase{"SteerDirectionFive", Hex("01 0100 05"), DecodeError::BadValue},
        BadCase{"SeatForPlayer1", Concat(Hex("09 1100 01"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"StartOfAnotherVersion", Hex("10 0200 02 00"), DecodeError::BadValue},
        BadCase{"StartMissingSettingsWithBytes", Hex("10 0300 01 00 41"), DecodeError::BadValue},
        BadCase{"StartPresenceNotABoolean", Hex("10 0200 01 02"), DecodeError::BadValue},
        BadCase{"StartSettingsBeyond305", Concat(Hex("10 3401 01 01"), Repeat("78", 306)),
                DecodeError::BadLength},
        BadCase{"NoKeyOfNoLooks", Hex("11 0500 00000000 00"), DecodeError::BadValue},
        BadCase{"NoKeyOfTheOldLength", Hex("11 0400 01000000"), DecodeError::BadLength},
        BadCase{"KeyOfTheOldLength", Hex("12 0200 77 11"), DecodeError::BadLength},
        BadCase{"NoBreakOfNoLooks", Hex("17 0400 00000000"), DecodeError::BadValue},
        BadCase{"EndNoKeyLeftButAKey", Hex("15 0d00 00 00 77 11 01 0000000000000000"),
                DecodeError::BadValue},
        BadCase{"EndLeftNotABoolean", Hex("15 0d00 00 02 00 00 01 0000000000000000"),
                DecodeError::BadValue},
        BadCase{"EndNoScreenButADigest", Hex("15 0d00 00 00 00 00 00 0100000000000000"),
                DecodeError::BadValue},
        BadCase{"EndScreenNotABoolean", Hex("15 0d00 00 00 00 00 02 0000000000000000"),
                DecodeError::BadValue},
        BadCase{"EndWithoutItsScreen", Hex("15 0400 00 00 00 00"), DecodeError::BadLength},
        BadCase{"NoBreakWithoutItsLooks", Hex("17 0000"), DecodeError::BadLength},
        BadCase{"LagOfPlayer1", Hex("16 0300 01 0000"), DecodeError::BadValue},
        BadCase{"JoinCodeWithUpperCase",
                Concat(Hex("22 2200 4162636465666768323334353637 7a7a 01 00"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"JoinCodeWithDigitOne",
                Concat(Hex("22 2200 3162636465666768323334353637 7a7a 01 00"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"JoinRoleThree", Concat(Hex("22 2200" + kCodeHex + "03 00"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"JoinAskingForPlayer1",
                Concat(Hex("22 2200" + kCodeHex + "02 01"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"JoinAskingForPlayer5",
                Concat(Hex("22 2200" + kCodeHex + "02 05"), Repeat("00", 16)),
                DecodeError::BadValue},
        BadCase{"OpenedCodeWithNul", Concat(Hex("21 3000"), Repeat("00", 48)),
                DecodeError::BadValue},
        BadCase{"FromPeerWithAStreamMessage", Hex("27 0700 02000000 130000"),
                DecodeError::BadValue},
        BadCase{"FromPeerWithAPong", Hex("27 0b00 02000000 080400 01000000"),
                DecodeError::BadValue},
        BadCase{"FromPeerInnerCutShort", Hex("27 0900 02000000 030400 0102"),
                DecodeError::BadValue},
        BadCase{"FromPeerInnerUnknown", Hex("27 0700 02000000 040000"), DecodeError::BadValue},
        BadCase{"FromPeerWithoutMessage", Hex("27 0400 02000000"), DecodeError::BadLength},
        BadCase{"ToPeerWithASteer", Hex("28 0800 02000000 01010002"), DecodeError::BadValue},
        BadCase{"RefusedReasonZero", Hex("2a 0100 00"), DecodeError::BadValue},
        BadCase{"RefusedReasonEleven", Hex("2a 0100 0b"), DecodeError::BadValue}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// What the relay routes by: the frame is checked, the body left unread.
TEST(CheckFrame, GivesTheTypeWithoutReadingTheBody) {
    // Direction 9 would be a BadValue to Decode, but the frame is whole and its length is right
    // for a Steer, so CheckFrame passes it.
    EXPECT_EQ(std::get<MessageType>(CheckFrame(Hex("01 0100 09"))), MessageType::Steer);
    // The length is still checked against the type: two bytes are one too many for a Steer, though
    // the frame itself is complete.
    EXPECT_EQ(std::get<DecodeError>(CheckFrame(Hex("01 0200 0101"))), DecodeError::BadLength);
    EXPECT_EQ(std::get<DecodeError>(CheckFrame(Hex("05 0000"))), DecodeError::UnknownType);
}

// The class follows from the type byte alone: 0x01 to 0x03 come from a peer, 0x08 and 0x09 go to
// one, 0x10 to 0x17 are the stream and 0x20 to 0x2a are control. A new type needs a place in the
// right range, and the gaps tested below move with it.
TEST(MessageClasses, RouteEachTypeToItsReceiver) {
    EXPECT_EQ(ClassOf(0x01), MessageClass::FromPeer);
    EXPECT_EQ(ClassOf(0x03), MessageClass::FromPeer);
    EXPECT_EQ(ClassOf(0x08), MessageClass::ForPeer);
    EXPECT_EQ(ClassOf(0x09), MessageClass::ForPeer);
    EXPECT_EQ(ClassOf(0x10), MessageClass::Stream);
    EXPECT_EQ(ClassOf(0x16), MessageClass::Stream);
    EXPECT_EQ(ClassOf(0x17), MessageClass::Stream);
    EXPECT_EQ(ClassOf(0x20), MessageClass::Control);
    EXPECT_EQ(ClassOf(0x2a), MessageClass::Control);
    // The first and last values of the gaps between the ranges, where a bound off by one would
    // show: 0x18 follows the last stream type, 0x1f precedes the first control type. These have no
    // class.
    for (int type : {0x00, 0x04, 0x07, 0x0a, 0x0f, 0x18, 0x1f, 0x2b, 0xff})
        EXPECT_FALSE(ClassOf(static_cast<uint8_t>(type))) << type;
}

TEST(RoomCodes, AreSixteenCharactersOfTheAlphabet) {
    EXPECT_TRUE(ParseRoomCode("abcdefghijklmnop"));
    EXPECT_TRUE(ParseRoomCode("2345672345672345"));
    // The code's text comes back unchanged, which the "room" line that players copy from relies
    // on.
    EXPECT_EQ(CodeText(*ParseRoomCode("qrstuvwxyz234567")), "qrstuvwxyz234567");
    // Among these are a code one character short and one a character long, the digits 1 and 8 on
    // either side of the allowed 2 to 7, and upper case, which is refused and not folded to lower
    // case.
    for (const char* bad : {"", "abcdefghijklmno", "abcdefghijklmnopq", "abcdefghijklmno1",
                            "abcdefghijklmno8", "ABCDEFGHIJKLMNOP", "abcdefgh/klmnop"})
        EXPECT_FALSE(ParseRoomCode(bad)) << bad;
}

}  // namespace
