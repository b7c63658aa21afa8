/*
 * Runs a kxrelay as a child process and talks to it for tests. The child's standard error goes to
 * a temporary file, and that file is the channel back: the constructor polls it for the line that
 * names the port, and later reads return the whole log. The process id is above zero only while
 * there is a child to signal and reap, which the destructor relies on. The free functions at the
 * end connect to a relay and carry whole messages over the connection.
 */
#include "tests/support/relay_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "net/host_port.h"
#include "net/relay_url.h"

extern char** environ;

void RelayProcess::Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all{KXRELAY_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, so it must stay unchanged until the spawn;
    // the list ends in a null as exec requires.
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    char logPath[] = "/tmp/kx_relay_log_XXXXXX";
    const int logFd = mkstemp(logPath);
    if (logFd < 0) throw std::runtime_error("cannot make the relay's log file");
    close(logFd);
    logPath_ = logPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The open happens in the child alone, so the test's own standard error stays as it was.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath, O_WRONLY | O_APPEND, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        unlink(logPath_.c_str());
        throw std::runtime_error("cannot start kxrelay");
    }
}

RelayProcess::RelayProcess(const std::vector<std::string>& options, std::string listenHost)
    : host_(std::move(listenHost)) {
    std::vector<std::string> args{"--listen", HostPortText(host_, 0)};
    args.insert(args.end(), options.begin(), options.end());
    Spawn(args);
    // Its first line, "kxrelay: listening on ws://HOST:PORT/", HOST the one asked for.
    const auto deadline = std::chrono::steady_clock::now() + kRelayWait;
    std::string log;
    // Waits for the newline, not just any text, so that a half-written line is never parsed.
    while ((log = Log()).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    constexpr std::string_view kListening = "kxrelay: listening on ";
    std::string_view url(log);
    url = url.substr(0, url.find('\n'));
    const std::optional<RelayAddress> relay =
        url.starts_with(kListening) ? ParseRelayUrl(url.substr(kListening.size())) : std::nullopt;
    if (!relay || relay->host != host_) {
        // A constructor that throws gets no destructor call, so the child and its log file are
        // cleared away here.
        Stop();
        unlink(logPath_.c_str());
        throw std::runtime_error("kxrelay did not listen: " + log);
    }
    port_ = relay->port;
}

RelayProcess::Ended RelayProcess::RunToEnd(const std::vector<std::string>& args,
                                           std::chrono::milliseconds timeout) {
    RelayProcess relay{Unstarted{}};
    relay.Spawn(args);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(relay.pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            relay.Stop();
            return {-1, relay.Log()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop's waitpid has reaped the child; without this the destructor would signal an id that
    // may now belong to another process.
    relay.pid_ = -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, relay.Log()};
}

RelayProcess::~RelayProcess() {
    // The check matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) Stop();
    unlink(logPath_.c_str());
}

std::string RelayProcess::Log() const {
    std::ifstream file(logPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

net::RelayEndpoint RelayProcess::Endpoint() const {
    net::RelayEndpoint endpoint;
    endpoint.host = host_;
    endpoint.port = port_;
    return endpoint;
}

void RelayProcess::Freeze() {
    kill(pid_, SIGSTOP);
    int status = 0;
    // WUNTRACED makes the wait return when the child stops; without it the call would block until
    // the child ended.
    waitpid(pid_, &status, WUNTRACED);
}

int RelayProcess::Stop() {
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a frozen process takes its SIGTERM once it goes on
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<net::RelayClient> ConnectTo(const net::RelayEndpoint& endpoint, std::string* why) {
    auto client = net::RelayClient::Connect(endpoint, kRelayWait);
    if (client) return std::move(*client);
    if (why) *why = client.error();
    return nullptr;
}

bool SendMessage(net::RelayClient& client, const net::Message& message) {
    return client.Send(net::Encode(message));
}

std::optional<net::Message> ReceiveMessage(net::RelayClient& client,
                                           std::chrono::milliseconds timeout) {
    const auto bytes = client.Receive(timeout);
    if (!bytes) return std::nullopt;
    auto decoded = net::Decode(*bytes);
    if (auto* message = std::get_if<net::Message>(&decoded)) return std::move(*message);
    return std::nullopt;
}
