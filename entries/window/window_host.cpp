#include "entries/window/window_host.h"

#include <chrono>

#include "net/messages.h"
#include "netplay/lag_text.h"

std::unique_ptr<WindowHost> WindowHost::Open(const RelayAddress& relay,
                                             const SettingsOnce& settings, std::string& why) {
    Expected<HostedSettings> hosted = settings.ForHost(net::kMaxSettingsBytes);
    if (!hosted) {
        why = hosted.error();
        return nullptr;
    }
    auto host = NetworkHost::Open(net::EndpointOf(relay), hosted->keys, why);
    if (!host) return nullptr;
    std::unique_ptr<WindowHost> window(new WindowHost(std::move(host)));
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
    // What the relay sent meanwhile is read, so the connection's end, which follows at once,
    // is an orderly one that loses nothing of what went out.
    const std::lock_guard lock(mutex_);
    Keyboard ignored;
    host_->Serve(ignored, std::chrono::milliseconds(100));
}
