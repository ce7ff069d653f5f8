#pragma once
// The low-level key watch on X11: raw key events of the whole display through XInput 2.1 (they
// keep coming while other clients hold grabs), on a connection of its own, and a synchronous
// passive grab on Space only while the client asks for the Space hold.
#include "platform/key_watch.h"

namespace platform::x11 {

class X11KeyWatch final : public KeyWatch {
public:
    X11KeyWatch();
    ~X11KeyWatch() override;
    X11KeyWatch(const X11KeyWatch&) = delete;
    X11KeyWatch& operator=(const X11KeyWatch&) = delete;

    std::expected<void, std::string> run(KeyWatchClient& client, std::function<void()> on_started) override;
    void wake() override;

private:
    int wake_fd_ = -1;
};

}  // namespace platform::x11
