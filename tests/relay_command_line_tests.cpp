// kxrelay's command line: the options it gives, and each mistake named.

#include <gtest/gtest.h>

#include "entries/kxrelay/relay_command_line.h"

namespace {

relay::RelayOptions Parsed(const std::vector<std::string>& args) {
    const auto parsed = ParseRelayCommandLine(args);
    if (const auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
    if (const auto* options = std::get_if<relay::RelayOptions>(&parsed)) return *options;
    return {};
}

TEST(RelayCommandLine, ListensOnLoopbackPort7777ByDefault) {
    const relay::RelayOptions options = Parsed({});
    EXPECT_EQ(options.address, "127.0.0.1");
    EXPECT_EQ(options.port, 7777);
    EXPECT_FALSE(options.certPath);
    EXPECT_TRUE(options.allowedOrigins.empty());
}

TEST(RelayCommandLine, TakesEveryOption) {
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
    EXPECT_EQ(options.allowedOrigins,
              (std::vector<std::string>{"https://a.example", "https://b.example"}));
    EXPECT_EQ(options.limits.maxPeersPerRoom, 3u);
    EXPECT_EQ(options.limits.maxRooms, 50u);
    EXPECT_EQ(options.limits.maxStreamBytes, 100000u);
    EXPECT_EQ(options.idle, std::chrono::seconds(9));
    EXPECT_EQ(options.limits.hostGrace, std::chrono::seconds(4));
    EXPECT_EQ(options.limits.maxBytes, 1000000u);
    EXPECT_EQ(options.limits.maxConnectionsPerAddress, 5u);
    EXPECT_EQ(options.limits.maxRoomsPerAddress, 6u);
    EXPECT_EQ(options.limits.maxPeersPerAddress, 2u);
    EXPECT_EQ(options.limits.opensPerSecond, 7u);
}

TEST(RelayCommandLine, NamesEachMistake) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--listen", "7777"}, "bad value for --listen: 7777"},
        {{"--listen", ":7777"}, "bad value for --listen: :7777"},
        {{"--listen", "127.0.0.1:65536"}, "bad value for --listen: 127.0.0.1:65536"},
        {{"--listen", "127.0.0.1:80x"}, "bad value for --listen: 127.0.0.1:80x"},
        {{"--max-peers", "0"}, "bad value for --max-peers: 0"},
        {{"--max-peers", "-1"}, "bad value for --max-peers: -1"},
        {{"--idle-seconds", "0"}, "bad value for --idle-seconds: 0"},
        {{"--max-stream-bytes", "10"}, "bad value for --max-stream-bytes: 10"},
        {{"--max-bytes", "1000"}, "bad value for --max-bytes: 1000"},
        {{"--max-rooms-per-address", "0"}, "bad value for --max-rooms-per-address: 0"},
        {{"--opens-per-second", "0.5"}, "bad value for --opens-per-second: 0.5"},
        {{"--cert", "c.pem"}, "--cert and --key go together"},
        {{"--key", "k.pem"}, "--cert and --key go together"},
        {{"--allow-origin"}, "--allow-origin needs a value"},
        {{"--port", "1"}, "unknown option --port"},
    };
    for (const auto& [args, error] : cases) {
        const auto parsed = ParseRelayCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << error;
        EXPECT_EQ(std::get<std::string>(parsed), error);
    }
    EXPECT_TRUE(std::holds_alternative<RelayHelp>(ParseRelayCommandLine({"--help"})));
}

}  // namespace
