#pragma once
// Link-scheme support that records registrations and hands over the links a test gives it.
#include <optional>
#include <string>
#include <vector>

#include "platform/link_schemes.h"

namespace fakes {

class FakeLinkSchemes : public platform::LinkSchemes {
public:
    std::expected<void, std::string> register_schemes(const std::vector<std::string>& schemes) override {
        registered.push_back(schemes);
        if (register_error) return std::unexpected(*register_error);
        return {};
    }
    std::expected<std::vector<std::string>, std::string> start_links() override {
        if (start_links_error) return std::unexpected(*start_links_error);
        return links_at_start;
    }
    void listen(platform::LinkListener l) override { listener = std::move(l); }
    // The same lone-argument rule as the real support, against the registered schemes.
    void take_second_start(const std::vector<std::string>& arguments) override {
        auto link = platform::second_start_link(arguments, registered.empty() ? std::vector<std::string>{}
                                                                              : registered.back());
        if (link && listener) listener(platform::link_payload(*link));
    }
    // Plays in one `deep-link://new-url` event; false without a listener.
    bool deliver(const std::string& payload_json) {
        if (!listener) return false;
        listener(payload_json);
        return true;
    }

    std::vector<std::vector<std::string>> registered;
    std::optional<std::string> register_error;
    std::vector<std::string> links_at_start;
    std::optional<std::string> start_links_error;
    platform::LinkListener listener;
};

}  // namespace fakes
