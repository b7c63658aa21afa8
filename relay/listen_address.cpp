/*
 * Looks the name up, keeps the first result's numeric text and family, then tries a bind on that
 * result to learn whether this machine has the address; a failed lookup, socket or bind gives its
 * reason instead.
 */
#include "relay/listen_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace relay {

Expected<ListenAddress> CheckListenAddress(const std::string& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(address.c_str(), nullptr, &hints, &found);
    if (error != 0)
        return Failure{"no address of that name (" + std::string(gai_strerror(error)) + ")"};
    // Owns the whole result list, so each return below frees it; `found` stays usable until then.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(found, freeaddrinfo);

    ListenAddress listen;
    listen.ipv6 = found->ai_family == AF_INET6;
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes =
        listen.ipv6
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
    inet_ntop(found->ai_family, bytes, text, sizeof text);
    listen.numeric = text;

    // Bound on a port of the kernel's choice and let go: the address is this machine's.
    const int probe = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return Failure{std::strerror(errno)};
    // With the port left to the kernel, a port already in use cannot fail this check.
    const int bound = bind(probe, found->ai_addr, found->ai_addrlen);
    // Saved before close, which may overwrite errno.
    const int bindError = errno;
    close(probe);
    if (bound != 0 && bindError == EADDRNOTAVAIL)
        return Failure{"this machine has no address " + listen.numeric};
    if (bound != 0) return Failure{std::strerror(bindError)};
    return listen;
}

}  // namespace relay
