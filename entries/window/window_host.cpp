#include "entries/window/window_host.h"

#include <chrono>

#include "net/messages.h"
#include "netplay/lag_text.h"

Expected<std::unique_ptr<WindowHost>> WindowHost::Open(const RelayAddress& relay,
                                                       const SettingsOnce& settings) {
    Expected<HostedSettings> hosted = settings.ForHost(net::kMaxSettingsBytes);
    if (!hosted) return Failure{hosted.error()};
    auto host = NetworkHost::Open(net::EndpointOf(relay), hosted->keys);
    if (!host) return Failure{host.error()};
    std::unique_ptr<WindowHost> window(new WindowHost(std::move(*host)));
    window->publisher_.emplace(
        std::move(hosted->bytes),
        [raw = window.get()](const net::Message& message) { raw->Publish(message); });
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
