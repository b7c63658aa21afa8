// network_bench: network play's figures through a real kxrelay, as markdown rows.
//   network_bench delays [--rooms N] [--seconds S] [--messages N]
//   network_bench room [--seconds S]
//   network_bench ceiling [--rooms N] [--processes N] [--seconds S]
//   network_bench load [--rooms N] [--processes N] [--seconds S]  (1,000, 2,000, 2,500 rooms)
// Each starts a kxrelay of its own on 127.0.0.1, or uses the one at --relay ws://ADDRESS:PORT
// (such as one across a delayed link); with --relay, --relay-pid PID names its process, for
// the figures read from /proc (processor and memory), which are left out without it.

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/network/host_delays.h"
#include "bench/network/process_usage.h"
#include "bench/network/relay_swarm.h"
#include "net/relay_url.h"
#include "tests/support/relay_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An option that was not given stays empty, so that each command can apply a default of its own:
// without --seconds, ceiling runs for 8 s and the others for 30 s.
struct Options {
    std::string command;
    std::optional<net::RelayEndpoint> relay;
    std::optional<pid_t> relayPid;
    std::optional<int> rooms;
    std::optional<int> processes;
    std::optional<double> seconds;
    std::optional<uint64_t> messages;
};

// Status 2 marks a wrong command line, as against 1 for figures that could not be measured. Being
// noreturn, it lets Parse use a value right after its check and main end without a return.
[[noreturn]] void ExitWithUsage(const std::string& why) {
    std::fprintf(stderr,
                 "network_bench: %s\nusage: network_bench delays|room|ceiling|load [--relay "
                 "ws://ADDRESS:PORT [--relay-pid PID]]\n       [--rooms N] [--processes N] "
                 "[--seconds S] [--messages N]\n",
                 why.c_str());
    std::exit(2);
}

// Takes the command unchecked, as main compares it, and then options in pairs of name and value.
// An option the command has no use for is accepted and ignored; one given twice keeps its last
// value.
Options Parse(int argc, char** argv) {
    if (argc < 2) ExitWithUsage("which figures?");
    Options options;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) ExitWithUsage(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--relay") {
            const auto address = ParseRelayUrl(value);
            if (!address) ExitWithUsage("not a relay's URL: " + value);
            options.relay = net::EndpointOf(*address);
        } else if (option == "--relay-pid") {
            options.relayPid = std::stoi(value);
        } else if (option == "--rooms") {
            options.rooms = std::stoi(value);
        } else if (option == "--processes") {
            options.processes = std::stoi(value);
        } else if (option == "--seconds") {
            options.seconds = std::stod(value);
        } else if (option == "--messages") {
            options.messages = std::stoull(value);
        } else {
            ExitWithUsage("unknown option " + option);
        }
    }
    return options;
}

// `seconds` is the command's own default, used when --seconds is absent. Fractions count down to
// the millisecond: 2.5 gives 2,500 ms.
std::chrono::milliseconds Length(const Options& options, double seconds) {
    return std::chrono::milliseconds(
        static_cast<int64_t>(options.seconds.value_or(seconds) * 1000));
}

// The relay the figures go through: the one given, or one started here with `relayOptions`.
class Relay {
  public:
    // relayOptions apply only to a relay started here. One given with --relay must already have
    // caps wide enough for the rooms asked of it.
    Relay(const Options& options, const std::vector<std::string>& relayOptions) {
        if (options.relay) {
            endpoint_ = *options.relay;
            pid_ = options.relayPid;
        } else {
            own_.emplace(relayOptions);
            endpoint_ = own_->Endpoint();
            pid_ = own_->Pid();
        }
    }
    const net::RelayEndpoint& Endpoint() const { return endpoint_; }
    // Empty when a relay was given without its process; the callers then print "not watched" or
    // leave the cell empty.
    std::optional<ProcessUsage> Used() const {
        if (!pid_) return std::nullopt;
        return UsageOf(*pid_);
    }

  private:
    // Holds the started relay for as long as this object lives, so a Relay must outlast the swarm
    // or rooms that use its endpoint.
    std::optional<RelayProcess> own_;
    net::RelayEndpoint endpoint_;
    std::optional<pid_t> pid_;
};

// A relay's options for `rooms` rooms whose every client comes from this one address: its caps
// for one address as wide as its caps for all.
std::vector<std::string> ForRooms(int rooms) {
    const std::string many = std::to_string(rooms);
    // The swarms made with these options have 4 connections a room, so 8 leaves twice what they
    // need: 2,600 rooms give a cap of 20,800.
    const std::string connections = std::to_string(rooms * 8);
    return {"--max-rooms",        many, "--max-rooms-per-address",       many,
            "--opens-per-second", many, "--max-connections-per-address", connections};
}

// The relay's processor (% of one core) and resident memory over a swarm's streams, sampled
// from a second after they start to half a second before they end.
struct RelayWatch {
    // Set together or not at all: if either sample is missing, both stay empty.
    std::optional<double> processorPercent;
    std::optional<long> residentKiB;

    // Blocks the calling thread until the second sample. The length must be more than 1.5 s, or
    // the second sample would not come after the first. With 8 s the samples are 6.5 s apart, and
    // 3.25 s of processor time between them make 50 %. A relay busy on several cores can go over
    // 100 %.
    void Watch(const Relay& relay, Clock::time_point start, std::chrono::milliseconds length) {
        const auto from = start + 1s;
        const auto to = start + length - 500ms;
        std::this_thread::sleep_until(from);
        const auto before = relay.Used();
        std::this_thread::sleep_until(to);
        const auto after = relay.Used();
        if (!before || !after) return;
        const double wall = std::chrono::duration<double>(to - from).count();
        processorPercent = 100 * (after->processorSeconds - before->processorSeconds) / wall;
        // Memory is taken from the later sample alone, with the streams still running.
        residentKiB = after->residentKiB;
    }
    std::string Processor() const {
        return processorPercent ? std::to_string(std::lround(*processorPercent)) + " %"
                                : "not watched";
    }
};

// Two decimals below 10 ms and one from there on: 0.84 ms, 12.3 ms. The choice is made before
// rounding, so 9.996 prints as 10.00 ms.
std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : "%.1f ms", ms);
    return text;
}

// The number of delays, their median, 90th and 99th percentile: in cells of their own, or in
// one cell with `between` ", ".
std::string Figures(const DelaysUs& delays, const char* between = " | ") {
    // FiguresOf sorts a copy, so the caller's delays keep their order. With no delays the number
    // and all three figures are zero.
    const DelayFigures f = FiguresOf(delays);
    return std::to_string(f.count) + between + Ms(f.medianMs) + between + Ms(f.p90Ms) + between +
           Ms(f.p99Ms);
}

// Joins what went wrong into one cell, such as "2 refused (reason 3), 1 closed". A comma goes in
// only when text already holds something, so any of the parts may be absent.
std::string Refusals(const SwarmResult& result) {
    std::string text;
    for (const auto& [reason, times] : result.refusals)
        text += (text.empty() ? "" : ", ") + std::to_string(times) + " refused (reason " +
                std::to_string(reason) + ")";
    if (result.closedEarly)
        text += (text.empty() ? "" : ", ") + std::to_string(result.closedEarly) + " closed";
    if (result.missing)
        text += (text.empty() ? "" : ", ") + std::to_string(result.missing) + " not in a room";
    return text.empty() ? "none" : text;
}

int Delays(const Options& options) {
    Relay relay(options, {});
    const int rooms = options.rooms.value_or(4);
    std::printf("| delay | pace | samples | median | 90%% | 99%% |\n|---|---|---|---|---|---|\n");
    // The clock ends this run, so its message count is 0; the full-speed run ends by its count, so
    // its length is 0. They run one after the other, so neither loads the relay during the other.
    const HostDelays game =
        MeasureHostDelays(relay.Endpoint(), rooms, StreamPace::Game, Length(options, 30), 0);
    const HostDelays full = MeasureHostDelays(relay.Endpoint(), rooms, StreamPace::FullSpeed, 0ms,
                                              options.messages.value_or(20000));
    // Both runs are checked before the first row is printed: if either failed, the table has its
    // heading but no figures.
    for (const HostDelays* run : {&game, &full})
        if (!run->failure.empty()) {
            std::fprintf(stderr, "network_bench: %s\n", run->failure.c_str());
            return 1;
        }
    const std::string rates = rooms == 1 ? "one room" : std::to_string(rooms) + " rooms at once";
    std::printf("| host's Publish to a follower's Receive | the game's, %s | %s |\n", rates.c_str(),
                Figures(game.streamUs).c_str());
    std::printf(
        "| a pad's Send (Steer) to the host's keyboard, through Serve | pushes every "
        "250-750 ms, %s | %s |\n",
        rates.c_str(), Figures(game.padUs).c_str());
    std::printf(
        "| host's Publish to a follower's Receive | full speed (%.0f published a second), "
        "%s | %s |\n",
        full.streamPerSecond, rates.c_str(), Figures(full.streamUs).c_str());
    // The 25 pushes a second in this text come from kFullSpeedPushEvery, 40 ms, in host_delays.cpp
    // and must be changed along with it.
    std::printf(
        "| a pad's Send (Steer) to the host's keyboard, through Serve | 25 pushes/s a pad "
        "(the host allows 30) during the full-speed stream, %s | %s |\n",
        rates.c_str(), Figures(full.padUs).c_str());
    return 0;
}

// A row of what one kind of client sends and gets, a second, each.
void TrafficRow(const char* who, const Traffic& sent, const Traffic& got, int clients,
                double seconds) {
    // The traffic is the sum over all clients of a kind, so it is divided by clients and seconds:
    // 900 messages to 3 followers in 30 s are 10 a second for each.
    const double per = clients * seconds;
    std::printf("| %s | %.2f | %.1f | %.2f | %.1f |\n", who, sent.Messages() / per,
                sent.Bytes() / per, got.Messages() / per, got.Bytes() / per);
}

int RoomTraffic(const Options& options) {
    Relay relay(options, {});
    SwarmPlan plan;
    plan.relay = relay.Endpoint();
    // The start lies 3 s ahead to give the clients time to connect and join before the streams
    // begin.
    plan.start = Clock::now() + 3s;
    plan.length = Length(options, 30);
    const SwarmResult result = RunSwarm(plan);
    const double seconds = std::chrono::duration<double>(plan.length).count();
    std::printf(
        "| each client, a second | messages sent | bytes sent | messages got | bytes got "
        "|\n|---|---|---|---|---|\n");
    TrafficRow("host", result.hostSent, result.hostGot, 1, seconds);
    TrafficRow("follower", result.followersSent, result.followersGot, plan.followers, seconds);
    TrafficRow("pad", result.padsSent, result.padsGot, plan.pads, seconds);
    // Seen from the relay: what the clients sent is its input, what they got is its output. Ten
    // messages of 5 bytes are 50 bytes either way, but 110 as WebSocket frames in and 70 out.
    Traffic in, out;
    for (const Traffic* t : {&result.hostSent, &result.followersSent, &result.padsSent}) in.Add(*t);
    for (const Traffic* t : {&result.hostGot, &result.followersGot, &result.padsGot}) out.Add(*t);
    // A client's frame has 6 bytes of header and mask for messages this small, the relay's 2.
    std::printf(
        "| the relay, for the room: in / out | %.1f / %.1f | %.0f / %.0f (WebSocket "
        "frames: %.0f / %.0f) | | |\n",
        in.Messages() / seconds, out.Messages() / seconds, in.Bytes() / seconds,
        out.Bytes() / seconds, (in.Bytes() + 6 * in.Messages()) / seconds,
        (out.Bytes() + 2 * out.Messages()) / seconds);
    // Goes to stderr, so the table on stdout stays valid markdown. The figures are still printed
    // and the exit status stays 0.
    if (result.missing || result.closedEarly || !result.refusals.empty())
        std::fprintf(stderr, "network_bench: %s\n", Refusals(result).c_str());
    return 0;
}

// A swarm in `processes` processes while the relay is watched.
SwarmResult Watched(const Relay& relay, const SwarmPlan& plan, int processes, RelayWatch& watch) {
    // Watch sleeps until times reckoned from plan.start, so the start must be set, and still lie
    // ahead, when this is called. The result comes back in `watch`, which the lambda holds by
    // reference.
    return RunSwarmInProcesses(plan, processes,
                               [&] { watch.Watch(relay, plan.start, plan.length); });
}

int Ceiling(const Options& options) {
    // One relay serves both rows, with caps far above the rooms a run is likely to ask for, so
    // that they do not become the ceiling being measured.
    Relay relay(options, ForRooms(100000));
    std::printf(
        "| rooms (host, 3 followers) at full speed | clients' processes | stream "
        "messages in/s | forwarded to followers/s | relay processor | forwarded per "
        "processor-second | refused |\n|---|---|---|---|---|---|---|\n");
    const int manyRooms = options.rooms.value_or(64);
    const int processes = options.processes.value_or(4);
    // One room in one process first, as the base to compare with, then the many rooms spread over
    // the processes.
    for (const auto& [rooms, workers] : {std::pair{1, 1}, std::pair{manyRooms, processes}}) {
        SwarmPlan plan;
        plan.relay = relay.Endpoint();
        plan.rooms = rooms;
        // Without pads the streams from host to followers are the load.
        plan.pads = 0;
        plan.pace = StreamPace::FullSpeed;
        plan.start = Clock::now() + 3s;
        plan.length = Length(options, 8);
        RelayWatch watch;
        const SwarmResult result = Watched(relay, plan, workers, watch);
        const double seconds = std::chrono::duration<double>(plan.length).count();
        // Counted where the followers get the messages, so what the relay took in but did not
        // deliver is not included.
        const double forwarded = result.followersGot.Messages() / seconds;
        std::string perSecond = "";
        // Scales the rate up to one fully used core: 150,000 a second at 50 % give 300,000. The
        // cell stays empty if the relay was not watched, and the test for more than 0 keeps the
        // division valid.
        if (watch.processorPercent && *watch.processorPercent > 0)
            perSecond =
                std::to_string(static_cast<int64_t>(forwarded * 100 / *watch.processorPercent));
        std::printf("| %d | %d | %.0f | %.0f | %s | %s | %s |\n", rooms, workers,
                    result.hostSent.Messages() / seconds, forwarded, watch.Processor().c_str(),
                    perSecond.c_str(), Refusals(result).c_str());
        // A row takes seconds to measure, so it is shown at once even when stdout is a file or a
        // pipe.
        std::fflush(stdout);
    }
    return 0;
}

// Rooms at the game's rate, each of 4 connections: 2,500 of them make 10,000.
void LoadRow(const Options& options, int rooms) {
    // Without --relay, each row gets a fresh relay, so memory left from a smaller run does not
    // count in a larger one. The caps have 100 rooms to spare.
    Relay relay(options, ForRooms(rooms + 100));
    // Sampled before any client of this row connects, to print the idle memory beside the loaded
    // one.
    const auto idle = relay.Used();
    SwarmPlan plan;
    plan.relay = relay.Endpoint();
    plan.rooms = rooms;
    plan.followers = 1;
    plan.pads = 2;
    // More time ahead than in the other commands, because up to 10,000 connections must be made
    // and joined before the streams start.
    plan.start = Clock::now() + 10s;
    plan.length = Length(options, 30);
    RelayWatch watch;
    const SwarmResult result = Watched(relay, plan, options.processes.value_or(8), watch);
    std::string memory = "not watched";
    // Needs both samples. KiB become whole MiB with the rest cut off: 51,800 KiB print as 50 MiB.
    if (watch.residentKiB && idle)
        memory = std::to_string(*watch.residentKiB / 1024) + " MiB (" +
                 std::to_string(idle->residentKiB / 1024) + " MiB idle)";
    std::printf("| %d | %d | %s | %s | %s | %s | %s |\n", rooms, result.connections, memory.c_str(),
                watch.Processor().c_str(), Figures(result.streamDelaysUs, ", ").c_str(),
                Figures(result.padDelaysUs, ", ").c_str(), Refusals(result).c_str());
    std::fflush(stdout);
}

int Load(const Options& options) {
    std::printf(
        "| rooms (host, follower, 2 pads), the game's rate | connections in rooms | "
        "relay resident memory | relay processor | host to follower: messages, median, "
        "90%%, 99%% | pad to host: pushes, median, 90%%, 99%% | refused, closed, "
        "missing |\n|---|---|---|---|---|---|---|\n");
    // A number given with --rooms replaces the three usual sizes with a single row.
    if (options.rooms) {
        LoadRow(options, *options.rooms);
    } else {
        for (int rooms : {1000, 2000, 2500}) LoadRow(options, rooms);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a connection the other side has closed would otherwise end the process by signal;
    // now the write fails with an error instead. Set before any client or relay exists.
    std::signal(SIGPIPE, SIG_IGN);
    const Options options = Parse(argc, argv);
    if (options.command == "delays") return Delays(options);
    if (options.command == "room") return RoomTraffic(options);
    if (options.command == "ceiling") return Ceiling(options);
    if (options.command == "load") return Load(options);
    // Parse lets any command through, so an unknown one is caught here, after its options have
    // been read.
    ExitWithUsage("no such figures: " + options.command);
}
