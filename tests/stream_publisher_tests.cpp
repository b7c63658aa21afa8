// The host's stream as the program's looks make it: a run of looks that found no key goes out
// whole once it is kMaxNoKeyRun long, or when something else is to go after it.

#include <gtest/gtest.h>

#include <vector>

#include "netplay/stream_publisher.h"

namespace {

using Stream = std::vector<net::Message>;

TEST(StreamPublisher, SendsARunOfEmptyLooksAtItsLongestOrBeforeWhatFollowsIt) {
    constexpr uint32_t kRun = StreamPublisher::kMaxNoKeyRun;
    struct Case {
        const char* what;
        uint64_t emptyLooks;
        bool thenAKey;
        Stream expected;  // after the Start
    };
    const Case cases[] = {
        {"one look short of a run", kRun - 1, false, {}},
        {"a whole run", kRun, false, {net::NoKey{kRun}}},
        {"a run and one look", kRun + 1, false, {net::NoKey{kRun}}},
        {"two runs", 2 * kRun, false, {net::NoKey{kRun}, net::NoKey{kRun}}},
        {"a short run before a key", 3, true, {net::NoKey{3}, net::Key{'w', 17}}},
        {"a run and a part before a key",
         kRun + 2,
         true,
         {net::NoKey{kRun}, net::NoKey{2}, net::Key{'w', 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream;
        StreamPublisher publisher(std::nullopt,
                                  [&](const net::Message& m) { stream.push_back(m); });
        for (uint64_t look = 0; look < c.emptyLooks; ++look) publisher.FoundNoKey();
        if (c.thenAKey) publisher.KeyTaken({'w', 17});
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream.front(), net::Message{net::Start{}});
        EXPECT_EQ(Stream(stream.begin() + 1, stream.end()), c.expected);
    }
}

}  // namespace
