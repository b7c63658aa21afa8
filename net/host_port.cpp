/*
 * Reads text such as "name:80" or "[::1]:80" into a host and a port, and writes the pair back as
 * text. Parsing splits off the host first, by bracket or by first colon, and keeps the remainder
 * with its colon, so both forms share one port step at the end. A failure at any step gives no
 * result.
 */
#include "net/host_port.h"

#include <arpa/inet.h>

#include <algorithm>

#include "host/decimal_number.h"

namespace {

constexpr int kMaxPort = 65535;

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool IsIpv6Address(std::string_view text) {
    // inet_pton needs a terminated string, which a view does not promise, hence the copy. It
    // returns 1 only for a well-formed address.
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

}  // namespace

std::optional<HostPort> ParseHostPort(std::string_view text, int minPort,
                                      std::optional<int> defaultPort) {
    HostPort parsed;
    std::string_view rest;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parsed.host = text.substr(1, close - 1);
        if (!IsIpv6Address(parsed.host)) return std::nullopt;
        rest = text.substr(close + 1);
    } else {
        // The first colon ends the host, so a bare "::1" has an empty host and is refused.
        const size_t colon = text.find(':');
        parsed.host = text.substr(0, colon);
        if (parsed.host.empty() || !std::all_of(parsed.host.begin(), parsed.host.end(), IsNameChar))
            return std::nullopt;
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (rest.empty()) {
        if (!defaultPort) return std::nullopt;
        // The default is taken as given, without a check against minPort.
        parsed.port = *defaultPort;
        return parsed;
    }
    if (!rest.starts_with(':')) return std::nullopt;
    const std::optional<uint64_t> port =
        ParseDecimal(rest.substr(1), static_cast<uint64_t>(minPort), kMaxPort);
    if (!port) return std::nullopt;
    parsed.port = static_cast<int>(*port);
    return parsed;
}

std::string HostPortText(std::string_view host, int port) {
    const std::string shown = host.find(':') == std::string_view::npos
                                  ? std::string(host)
                                  : "[" + std::string(host) + "]";
    return shown + ":" + std::to_string(port);
}
