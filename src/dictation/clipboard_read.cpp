#include "dictation/clipboard_read.h"

#include <chrono>

#include "platform/framework.h"

namespace tavo {

namespace {
// On the main thread the read runs inline; a worker gives up after this.
constexpr std::chrono::milliseconds read_deadline{500};
}  // namespace

std::optional<std::string> read_clipboard_text(const App& app) {
    platform::Desktop* desk = app.desktop;
    auto text = platform::run_on_main_and_wait_for<std::optional<std::string>>(
        app.fw(), read_deadline, [desk] { return desk->clipboard().text(); });
    return text ? std::move(*text) : std::nullopt;
}

}  // namespace tavo
