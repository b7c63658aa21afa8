#include "entries/window/window_host.h"

#include <chrono>

#include "net/messages.h"
#include "netplay/lag_text.h"

Expected<std::unique_ptr<WindowHost>> WindowHost::Open(const RelayAddress& relay,
                                                       const SettingsOnce& settings) {
    // The stream's Start carries what the game reads of the settings file, none when missing.
    std::optional<std::vector<uint8_t>> bytes;
    if (settings.settings) {
        if (!settings.bytes || settings.bytes->size() > net::kMaxSettingsBytes)
            return Failure{std::string(kSettingsFileName) + " is longer than a settings file (" +
                           std::to_string(net::kMaxSettingsBytes) + " bytes)"};
        bytes.emplace(settings.bytes->begin(), settings.bytes->end());
    }
    auto host = NetworkHost::Open(net::EndpointOf(relay),
                                  settings.settings ? settings.settings->keys : SteeringKeys{});
    if (!host) return Failure{host.error()};
    std::unique_ptr<WindowHost> window(new WindowHost(std::move(*host)));
    window->publisher_.emplace(std::move(bytes), [raw = window.get()](const net::Message& message) {
        raw->Publish(message);
    });
    return window;
}

std::string WindowHost::Code() const { return std::string(net::CodeText(host_->Code())); }

std::string WindowHost::Title(std::string_view program) {
    const std::lock_guard lock(mutex_);
    return HostsTitle(program, Code(), RemoteLagsMs(*host_));
}

void WindowHost::Serve(Keyboard& keyboard) {
    const std::lock_guard lock(mutex_);
    host_->Serve(keyboard, std::chrono::milliseconds(0));
}

void WindowHost::Publish(const net::Message& message) {
    const std::lock_guard lock(mutex_);
    host_->Publish(message);
}

void WindowHost::EndAtOnce(int status) {
    publisher_->EndAtOnce(status);
    // The process ends as soon as this returns: the connection closes in order first, so the
    // End and all before it reach the relay. Not under the lock: the window's thread serves on.
    host_->CloseInOrder();
}
