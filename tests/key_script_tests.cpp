// Key scripts as files give them: long lines, long tokens, recordings of other formats or cut
// short.

#include <gtest/gtest.h>

#include <string>

#include "pc/scripts/key_script.h"
#include "pc/scripts/recording_format.h"

namespace {

// A script of one line with many quoted texts and tokens: every key in order, and the script
// kept at two bytes a key, with one item for all the keys in a row.
TEST(KeyScript, ReadsALongLineWholeAtTwoBytesAKey) {
    std::string text;
    constexpr int kPieces = 200000;
    for (int i = 0; i < kPieces; ++i) text += "'ab' 67 ";
    const KeyScript script = ParseKeyScript(text);
    ASSERT_EQ(script.keys.size(), 3u * kPieces);
    EXPECT_EQ(script.keys[3 * kPieces - 1], (BiosKey{67, 0}));
    ASSERT_EQ(script.items.size(), 1u);
    EXPECT_EQ(script.items[0].count, 3u * kPieces);
    EXPECT_LE(script.keys.capacity(), script.keys.size());
}

TEST(KeyScript, ShowsTheFirstBytesOfALongBadToken) {
    const std::string token(10u << 20, 'z');
    try {
        ParseKeyScript("enter\n" + token);
        FAIL() << "no error";
    } catch (const KeyScriptError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "line 2: unknown key '" + std::string(40, 'z') + "...' (10485760 bytes)");
    }
}

TEST(RecordingRefusal, RefusesOtherFormatsAndCutRecordings) {
    const std::string header = RecordingHeader({"kormivex", "1.0", "now", std::nullopt, ""});
    struct Case {
        std::string text;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"'1' enter", std::nullopt},  // a key script written by hand needs no line end
        {"# kormivex, recorded now\nwait 12", std::nullopt},  // older recordings: plain scripts
        {header + "wait 12 'a'\n# ended with status 0\n", std::nullopt},
        {header + "wait 12", "the recording is cut: its last line has no line end"},
        // Format 1 holds no break@N; it is replayed all the same.
        {"# key recording, format 1, by kormivex 1.0\nwait 12 break\n", std::nullopt},
        {header + "wait 12 break@3\n# ended with status 255\n", std::nullopt},
        {"# key recording, format 3, by kormivex 9.0\n",
         "a recording of format 3, which this version cannot replay (it replays formats 1 to 2)"},
        {"# key recording, format 0, by kormivex 0.1\n",
         "a recording of an unknown format, which this version cannot replay (it replays "
         "formats 1 to 2)"},
        {"# key recording, format x\n",
         "a recording of an unknown format, which this version cannot replay (it replays "
         "formats 1 to 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecordingRefusal(c.text), c.refusal);
    }
}

}  // namespace
