#pragma once
// A kxrelay of the test's own on 127.0.0.1 (or another address of this machine's), on a free
// port, stopped (SIGTERM) when it goes, with its log kept in a file, and the helpers to speak to
// it in whole messages.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/message_codec.h"
#include "net/relay_client.h"

class RelayProcess {
  public:
    // Starts the relay with these options besides --listen, on `listenHost` (an IPv6 address
    // without brackets), and waits for it to listen. Throws if it does not.
    explicit RelayProcess(const std::vector<std::string>& options = {},
                          std::string listenHost = "127.0.0.1");
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // What it has written to standard error so far, its first line saying where it listens.
    std::string Log() const;
    net::RelayEndpoint Endpoint() const;
    // Freezes it (SIGSTOP), and returns once it is frozen: it reads nothing and answers
    // nothing, while the system still takes what its connections are sent until their
    // buffers are full.
    void Freeze();
    // Stops it with SIGTERM (frozen or not) and gives its exit status (-1 if a signal ended it).
    int Stop();

    // Runs a kxrelay with these arguments alone until it ends, or is stopped after `timeout`:
    // its exit status (-1 if stopped or a signal ended it) and what it wrote to standard error.
    struct Ended {
        int status = -1;
        std::string log;
    };
    static Ended RunToEnd(const std::vector<std::string>& args, std::chrono::milliseconds timeout);

  private:
    struct Unstarted {};
    explicit RelayProcess(Unstarted) {}
    // Starts it with these arguments, its standard error into a fresh log file.
    void Spawn(const std::vector<std::string>& args);

    std::string host_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

inline constexpr std::chrono::milliseconds kRelayWait{5000};

// A connection to `endpoint`, or none (the reason in `why`).
std::unique_ptr<net::RelayClient> ConnectTo(const net::RelayEndpoint& endpoint,
                                            std::string* why = nullptr);
bool SendMessage(net::RelayClient& client, const net::Message& message);
// The next message, decoded; none if none came within `timeout` or it did not decode.
std::optional<net::Message> ReceiveMessage(net::RelayClient& client,
                                           std::chrono::milliseconds timeout = kRelayWait);
