#pragma once
// Input on X11: XTest key and button events, the key state from XQueryKeymap and the
// modifier map. Each simulation opens a display connection of its own and closes it at its
// end; the key-state reads share one connection behind a mutex.
#include <mutex>

#include "platform/input.h"

struct _XDisplay;

namespace platform::x11 {

class X11Input final : public Input {
public:
    X11Input() = default;
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;
    ~X11Input() override;

    std::expected<std::unique_ptr<InputSimulation>, std::string> simulation() override;
    std::expected<std::unique_ptr<InputPass>, std::string> input_pass() override;
    bool keys_held(std::span<const std::string> keys) override;

private:
    std::mutex state_mutex_;
    _XDisplay* state_display_ = nullptr;
};

}  // namespace platform::x11
