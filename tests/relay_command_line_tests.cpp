// kxrelay's command line: the options it gives, and each mistake named. The forms of its
// address and numbers are host_port_tests' and decimal_number_tests'.

#include <gtest/gtest.h>

#include "entries/kxrelay/relay_command_line.h"

namespace {

using Action = RelayCommandLine::Action;

// Feeds argument lists straight to ParseRelayCommandLine, with no program name in front, and
// checks the action, options and mistake text that come back. The tests that expect options go
// through Parsed, which also expects the action to be Run and prints the parser's mistake if it is
// not. That check does not stop the test: the options are returned either way, so one refused
// argument can show up as several failures. The test of mistakes and help calls the parser itself,
// since there the action and the text are what matter.
relay::RelayOptions Parsed(const std::vector<std::string_view>& args) {
    const RelayCommandLine line = ParseRelayCommandLine(args);
    EXPECT_EQ(line.action, Action::Run) << line.mistake;
    return line.options;
}

// An empty list is a valid command line: it parses to Run, with no certificate and no origin
// listed.
TEST(RelayCommandLine, ListensOnLoopbackPort7777ByDefault) {
    const relay::RelayOptions options = Parsed({});
    EXPECT_EQ(options.address, "127.0.0.1");
    EXPECT_EQ(options.port, 7777);
    EXPECT_FALSE(options.certPath);
    EXPECT_TRUE(options.allowedOrigins.empty());
}

TEST(RelayCommandLine, TakesEveryOption) {
    // The numbers all differ from one another, so a value stored in another option's field fails a
    // check below. Only --allow-origin is given twice.
    const relay::RelayOptions options = Parsed({"--listen",
                                                "0.0.0.0:443",
                                                "--cert",
                                                "c.pem",
                                                "--key",
                                                "k.pem",
                                                "--allow-origin",
                                                "https://a.example",
                                                "--allow-origin",
                                                "https://b.example",
                                                "--proxy",
                                                "::1",
                                                "--max-peers",
                                                "3",
                                                "--max-rooms",
                                                "50",
                                                "--max-stream-bytes",
                                                "100000",
                                                "--idle-seconds",
                                                "9",
                                                "--host-grace-seconds",
                                                "4",
                                                "--max-bytes",
                                                "1000000",
                                                "--max-connections-per-address",
                                                "5",
                                                "--max-rooms-per-address",
                                                "6",
                                                "--max-peers-per-address",
                                                "2",
                                                "--opens-per-second",
                                                "7"});
    EXPECT_EQ(options.address, "0.0.0.0");
    EXPECT_EQ(options.port, 443);
    EXPECT_EQ(options.certPath, "c.pem");
    EXPECT_EQ(options.keyPath, "k.pem");
    // A repeated --allow-origin adds to the list instead of replacing what came before. Comparing
    // whole vectors checks the count and the order as well.
    EXPECT_EQ(options.allowedOrigins,
              (std::vector<std::string>{"https://a.example", "https://b.example"}));
    EXPECT_EQ(options.proxy, "::1");
    EXPECT_EQ(options.limits.maxPeersPerRoom, 3u);
    EXPECT_EQ(options.limits.maxRooms, 50u);
    EXPECT_EQ(options.limits.maxStreamBytes, 100000u);
    // Comparing with a duration rather than a bare number pins the unit: the 9 must have been read
    // as seconds, whatever unit the field is kept in.
    EXPECT_EQ(options.idle, std::chrono::seconds(9));
    EXPECT_EQ(options.limits.hostGrace, std::chrono::seconds(4));
    EXPECT_EQ(options.limits.maxBytes, 1000000u);
    EXPECT_EQ(options.limits.maxConnectionsPerAddress, 5u);
    EXPECT_EQ(options.limits.maxRoomsPerAddress, 6u);
    EXPECT_EQ(options.limits.maxPeersPerAddress, 2u);
    EXPECT_EQ(options.limits.opensPerSecond, 7u);
}

TEST(RelayCommandLine, ListensOnAnIpv6AddressInBracketsAndAnyFreePort) {
    // The brackets mark where the address ends, as it has colons of its own; they are not part of
    // the stored address. Without them ::1:7777 is refused, as the table of mistakes below shows.
    const relay::RelayOptions loopback = Parsed({"--listen", "[::1]:7777"});
    EXPECT_EQ(loopback.address, "::1");
    EXPECT_EQ(loopback.port, 7777);
    // Port 0 is accepted and kept as 0. Binding to it lets the system pick a free port, so it must
    // not be treated as a missing value.
    const relay::RelayOptions any = Parsed({"--listen", "[::]:0"});
    EXPECT_EQ(any.address, "::");
    EXPECT_EQ(any.port, 0);
}

TEST(RelayCommandLine, NamesEachMistake) {
    // Each row is a command line and the exact text it must give. Some numbers sit where a
    // narrower type would hide the mistake: 65536 cut to 16 bits is 0, a port that is allowed, and
    // 4294967297 cut to 32 bits is 1. The last row has --help after an unknown option, and the
    // earlier mistake still wins.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
        {{"--listen", "7777"}, "bad value for --listen: 7777"},
        {{"--listen", ":7777"}, "bad value for --listen: :7777"},
        {{"--listen", "127.0.0.1:65536"}, "bad value for --listen: 127.0.0.1:65536"},
        {{"--listen", "127.0.0.1:80x"}, "bad value for --listen: 127.0.0.1:80x"},
        {{"--listen", "::1:7777"}, "bad value for --listen: ::1:7777"},
        {{"--max-peers", "0"}, "bad value for --max-peers: 0"},
        {{"--max-peers", "1001"}, "bad value for --max-peers: 1001"},
        {{"--max-peers", "-1"}, "bad value for --max-peers: -1"},
        {{"--max-rooms", "1000001"}, "bad value for --max-rooms: 1000001"},
        {{"--idle-seconds", "0"}, "bad value for --idle-seconds: 0"},
        {{"--host-grace-seconds", "86401"}, "bad value for --host-grace-seconds: 86401"},
        {{"--max-stream-bytes", "10"}, "bad value for --max-stream-bytes: 10"},
        {{"--max-stream-bytes", "4294967297"}, "bad value for --max-stream-bytes: 4294967297"},
        {{"--max-bytes", "1000"}, "bad value for --max-bytes: 1000"},
        {{"--proxy", "localhost"}, "bad value for --proxy: localhost"},
        {{"--max-rooms-per-address", "0"}, "bad value for --max-rooms-per-address: 0"},
        {{"--opens-per-second", "0.5"}, "bad value for --opens-per-second: 0.5"},
        {{"--cert", "c.pem"}, "--cert and --key go together"},
        {{"--key", "k.pem"}, "--cert and --key go together"},
        {{"--allow-origin"}, "--allow-origin needs a value"},
        {{"--port", "1"}, "unknown option --port"},
        {{"--port", "1", "--help"}, "unknown option --port"},
    };
    // The views in args point into string literals, which live as long as the program, so the
    // table can hold them safely. The expected text is printed with a wrong action to tell which
    // row failed.
    for (const auto& [args, error] : cases) {
        const RelayCommandLine line = ParseRelayCommandLine(args);
        EXPECT_EQ(line.action, Action::Mistake) << error;
        EXPECT_EQ(line.mistake, error);
    }
    // The first list spells out its type because the loop's range takes its element type from it;
    // the bare braces after it could not supply one. In that second list --help comes before the
    // unknown --port, so the parser must answer with help without complaining about what follows.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--help"}, {"--max-peers", "3", "--help", "--port"}}) {
        const RelayCommandLine line = ParseRelayCommandLine(args);
        EXPECT_EQ(line.action, Action::Help);
        EXPECT_EQ(line.mistake, "");
    }
}

}  // namespace
