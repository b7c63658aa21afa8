#include "relay/client_reads.h"

#include <dlfcn.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "relay/client_frames.h"

namespace relay {
namespace {

struct Client {
    ClientFrames frames;
    bool tls = false;
};

std::unordered_map<int, Client>& Clients() {
    static std::unordered_map<int, Client> clients;
    return clients;
}

// The client on `fd` whose bytes come through `tls` reads, if it is one.
Client* ClientOn(int fd, bool tls) {
    const auto it = Clients().find(fd);
    return it != Clients().end() && it->second.tls == tls ? &it->second : nullptr;
}

// What a read of `got` bytes into `bytes` gives the library: the bytes, or a failure once they
// bring a frame that is not masked.
template <typename Count>
Count Checked(Client* client, const void* bytes, Count got) {
    if (!client || got <= 0) return got;
    if (client->frames.Take(
            std::span(static_cast<const uint8_t*>(bytes), static_cast<size_t>(got))))
        return got;
    errno = ECONNRESET;
    return -1;
}

template <typename Function>
Function* Next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void CheckClientReads(int fd, bool tls) { Clients()[fd] = Client{{}, tls}; }

void StopCheckingClientReads(int fd) { Clients().erase(fd); }

}  // namespace relay

// In place of the C library's and OpenSSL's, for the whole process: see client_reads.h.
extern "C" ssize_t recv(int fd, void* buffer, size_t length, int flags) {
    static auto* const kNext = relay::Next<ssize_t(int, void*, size_t, int)>("recv");
    // A look ahead takes nothing: the read that takes the bytes is checked.
    relay::Client* client = (flags & MSG_PEEK) != 0 ? nullptr : relay::ClientOn(fd, false);
    return relay::Checked(client, buffer, kNext(fd, buffer, length, flags));
}

extern "C" int SSL_read(SSL* ssl, void* buffer, int length) {
    static auto* const kNext = relay::Next<int(SSL*, void*, int)>("SSL_read");
    return relay::Checked(relay::ClientOn(SSL_get_fd(ssl), true), buffer,
                          kNext(ssl, buffer, length));
}
