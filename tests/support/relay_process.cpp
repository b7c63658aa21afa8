#include "tests/support/relay_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "net/host_port.h"
#include "net/relay_url.h"

extern char** environ;

RelayProcess::RelayProcess(const std::vector<std::string>& options, std::string listenHost)
    : host_(std::move(listenHost)) {
    std::vector<std::string> args{KXRELAY_PATH, "--listen", HostPortText(host_, 0)};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start kxrelay");
    }
    // Its first line says where it listens; what it writes later is not read.
    FILE* errors = fdopen(pipeFds[0], "r");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, errors) != nullptr;
    std::fclose(errors);
    // "kxrelay: listening on ws://HOST:PORT/", HOST the one asked for.
    constexpr std::string_view kListening = "kxrelay: listening on ";
    std::string_view url(line);
    if (url.ends_with('\n')) url.remove_suffix(1);
    const std::optional<RelayAddress> relay =
        url.starts_with(kListening) ? ParseRelayUrl(url.substr(kListening.size())) : std::nullopt;
    if (!read || !relay || relay->host != host_) {
        Stop();
        throw std::runtime_error(std::string("kxrelay did not listen: ") + line);
    }
    port_ = relay->port;
}

RelayProcess::~RelayProcess() {
    if (pid_ > 0) Stop();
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
