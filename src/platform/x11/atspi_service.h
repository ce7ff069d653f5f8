#pragma once
// libatspi is not thread-safe, so one named thread owns it, on a GLib main context of its own
// that Qt's loop never dispatches, and runs the other threads' requests one at a time.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform::x11 {

class AtspiService {
public:
    // The process's one service, started on first use and never stopped.
    static AtspiService& instance();

    // Runs `work` on the service thread and waits up to `deadline` for it. Work that has not
    // started by then is dropped without running; on the service thread it runs inline.
    bool run(std::chrono::milliseconds deadline, std::function<void()> work);

    template <class R>
    std::optional<R> call(std::chrono::milliseconds deadline, std::function<R()> work) {
        auto result = std::make_shared<std::optional<R>>();
        if (!run(deadline, [result, work = std::move(work)] { *result = work(); })) return std::nullopt;
        return std::move(*result);
    }

    // Queues `work` without waiting (releasing references).
    void post(std::function<void()> work);

    // The rest is for the service thread only.
    // Whether libatspi reached the accessibility bus; without it nothing may call libatspi.
    bool ready() const { return ready_; }
    // Keeps the application of `accessible` on this thread's context (libatspi attaches new
    // application connections to the default context, which the main thread runs).
    void pin(AtspiAccessible* accessible);
    void pin_known_applications();
    // The last element of another process that a focus event named, and its process.
    AtspiAccessible* last_focused() const { return last_focused_; }
    std::uint32_t last_focused_pid() const { return last_focused_pid_; }

private:
    AtspiService();
    void thread_main();
    void pin_application(AtspiApplication* application);
    static void on_focus_event(AtspiEvent* event, void* self);
    static void on_application_gone(void* self, GObject* application);

    GMainContext* context_ = nullptr;
    std::uint32_t own_pid_ = 0;
    bool ready_ = false;
    // Each application's connection as last attached to our context.
    std::unordered_map<AtspiApplication*, void*> pinned_;
    AtspiAccessible* last_focused_ = nullptr;
    std::uint32_t last_focused_pid_ = 0;
};

}  // namespace platform::x11
