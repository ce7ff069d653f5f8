/*
 * Stands in for the desktop around an assist pass, so that tests run without a screen, a mouse or
 * real waiting. SessionScene builds the window and its element tree and connects the session to a
 * recording input and recording sinks. A test changes the scene, runs the pass, then reads events,
 * statuses, lines and waits. Input changes no control by itself: a test that needs typing or
 * clicks to have an effect adds it through on_type or a derived input. The session's sleep points
 * back into the scene, so a scene must stay where it was built and outlive the pass.
 */
#pragma once
// One EMR Assist pass on the fakes: the EMR window (id 7, process 300) in front with its
// accessibility tree, the pass's input recorded with its pointer and key state, and the pass's
// waits counted instead of waited.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "assist/assist_session.h"
#include "fakes/fake_app.h"

namespace assist_test {

inline constexpr platform::WindowId emr_window = 7;
// The window, its elements and the points on the screen share this process by default; a test
// changes pid_at_points or pid_at to put a foreign process under the pointer.
inline constexpr std::uint32_t emr_pid = 300;

// The pass's input: every event in order as text; the pointer goes where it is sent.
class FakeInputPass : public platform::InputPass {
public:
    std::vector<std::string> events;
    std::optional<std::string> refuse;  // every event fails with this text
    // A move still succeeds and is recorded, but the position reported afterwards is the old one.
    bool pointer_stuck = false;
    std::uint32_t pid_at_points = emr_pid;
    std::function<std::optional<std::uint32_t>(std::int32_t, std::int32_t)> pid_at;  // overrides pid_at_points
    std::deque<bool> escape_script;  // answers of escape_held, then false
    // What typing does: the result, and a hook that plays its effect (a box's text).
    platform::TypingResult typing_result;
    std::function<void(std::u32string_view)> on_type;

    std::expected<void, std::string> press_key(platform::PassKey key) override {
        // The key's numeric value is the index, so the names must stay in the order of
        // platform::PassKey, and a key added there needs its name here.
        static const char* names[] = {"Enter", "Tab", "Escape", "Backspace"};
        return event(fmt::format("key {}", names[static_cast<int>(key)]));
    }
    std::expected<void, std::string> move_pointer(std::int32_t x, std::int32_t y) override {
        auto sent = event(fmt::format("move {},{}", x, y));
        // A refused move leaves the pointer where it was, as the position is read back later.
        if (sent && !pointer_stuck) pointer_ = {static_cast<double>(x), static_cast<double>(y)};
        return sent;
    }
    std::optional<platform::PointerPosition> pointer_position() override { return pointer_; }
    std::expected<void, std::string> left_button(bool down) override { return event(down ? "down" : "up"); }
    std::expected<void, std::string> wheel(int notches) override { return event(fmt::format("wheel {}", notches)); }
    std::optional<std::uint32_t> process_at_point(std::int32_t x, std::int32_t y) override {
        if (pid_at) return pid_at(x, y);
        return pid_at_points;
    }
    bool escape_held() override {
        // Each call uses up one entry: with {false, true} the second poll finds Escape held and
        // the third does not.
        if (escape_script.empty()) return false;
        bool held = escape_script.front();
        escape_script.pop_front();
        return held;
    }
    platform::TypingResult type_text(const std::atomic<bool>&, std::u32string_view text) override {
        std::string utf8;
        for (char32_t c : text) {
            // Characters beyond ASCII are written as code points, é as <U+00E9>, so expected
            // events stay readable and exact.
            if (c < 0x80) {
                utf8.push_back(static_cast<char>(c));
            } else {
                utf8 += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(c));
            }
        }
        // Typing does not go through event(): it is recorded whatever the result, and refuse has
        // no effect on it. A test makes it fail with typing_result.
        events.push_back("type " + utf8);
        // The hook runs only when the typing succeeded, and gets the text itself rather than its
        // recorded form.
        if (typing_result && on_type) on_type(text);
        return typing_result;
    }

private:
    std::expected<void, std::string> event(std::string what) {
        // A refused event is not recorded, so events lists only what was accepted.
        if (refuse) return std::unexpected(*refuse);
        events.push_back(std::move(what));
        return {};
    }
    platform::PointerPosition pointer_{0, 0};
};

// One object serves as both sinks. Statuses and lines are kept apart, so the order between a
// status and a line is not known.
struct RecordingSinks : tavo::assist::StatusSink, tavo::assist::LogSink {
    std::vector<tavo::assist::AssistStatus> statuses;
    std::vector<std::string> lines;
    void publish(const tavo::assist::AssistStatus& status) override { statuses.push_back(status); }
    void write(const std::string& line) override { lines.push_back(line); }
};

struct SessionScene {
    fakes::FakeApp fake;
    std::shared_ptr<FakeInputPass> input = std::make_shared<FakeInputPass>();
    std::shared_ptr<RecordingSinks> sinks = std::make_shared<RecordingSinks>();
    std::vector<long> waits;  // ms, in order
    tavo::assist::AssistSession session;
    fakes::FakeElementPtr root;

    SessionScene() {
        // The window, its root element and the session all take this rectangle; if they differed,
        // clicks would be worked out against the wrong corner.
        const platform::ScreenRect rect{100, 100, 1000, 800};
        fake.desk.wins.add(emr_window, fakes::plain_window(emr_pid, "Chart: Ada Lovelace", rect.width, rect.height,
                                                           rect.x, rect.y));
        fake.desk.wins.foreground = emr_window;
        root = fakes::fake_element(platform::ElementRole::Window, emr_pid, rect);
        root->name = "Chart: Ada Lovelace";
        fake.desk.tree.windows.push_back({emr_window, root});
        session.app = fake.app;
        session.window = emr_window;
        session.pid = emr_pid;
        session.window_rect = rect;
        session.input = input;
        session.status_sink = sinks;
        session.log_sink = sinks;
        // Records the wait and returns at once, so a pass takes no real time and its pauses can be
        // checked.
        session.sleep = [this](std::chrono::milliseconds wait) { waits.push_back(static_cast<long>(wait.count())); };
        session.flow = {"visit", "Visit", {}, {"concern", "plan"}, {{"province", "Province"}}};
        // Each placeholder named in the flow has its value here under the same name; "allergies",
        // for example, has none and is refused.
        session.values = {{"concern", "Cough"}, {"plan", "Rest"}, {"province", "Ontario"}};
    }

    // A control of the EMR under `parent` (the window when none).
    fakes::FakeElementPtr add(platform::ElementRole role, std::string name, platform::ScreenRect rect,
                              fakes::FakeElementPtr parent = nullptr) {
        auto element = fakes::fake_element(role, emr_pid, rect);
        element->name = std::move(name);
        return fakes::adopt(parent ? parent : root, element);
    }
    // An editable box with its text.
    fakes::FakeElementPtr add_box(std::string name, platform::ScreenRect rect, fakes::FakeElementPtr parent = nullptr,
                                  std::string text = "") {
        auto box = add(platform::ElementRole::Edit, std::move(name), rect, std::move(parent));
        // The value is what makes the box able to show typed text; add() alone does not set one.
        box->value = platform::ElementValue{std::move(text), false};
        return box;
    }
    // Sets the focus directly, without an input event, so it leaves no trace in events.
    void focus(const fakes::FakeElementPtr& element) { fake.desk.tree.focused = element; }
};

}  // namespace assist_test
