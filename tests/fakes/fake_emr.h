#pragma once
// A small EMR window on the fake desktop: text fields and buttons as accessible elements that
// answer clicks, Ctrl+End, Ctrl+Home and Ctrl+V the way a real form does, with the odd
// behaviours that the fill has to survive switched on per field.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_desktop.h"

namespace fakes {

struct EmrField {
    std::string label;  // the accessible name; empty for none
    platform::ScreenRect rect;
    std::string value;
    std::size_t caret = 0;
    // A text box in the tree; false: a custom widget that takes the focus but is no text box.
    bool accessible = true;
    // A click leaves the focus where it was.
    bool refuses_focus = false;
    // The first click replaces the field's element by a new one (the old one goes away).
    bool recreated_on_click = false;
    // A click puts the focus into this other field instead.
    std::optional<std::size_t> focus_jumps_to;
    // The focus arrives this long after the click.
    std::chrono::milliseconds focus_delay{0};
    // The field keeps at most this many characters.
    std::optional<std::size_t> cut_at;
    // The next this-many Ctrl+End presses in this field move the focus away.
    int caret_leaves_after_end = 0;

    FakeElementPtr element;
};

class FakeEmr;

// The fake desktop with the EMR answering its input and its focus.
class FakeEmrDesktop : public FakeDesktop {
public:
    FakeEmrDesktop();
    ~FakeEmrDesktop() override;
    platform::Input& input() override;
    platform::AccessibilityTree& accessibility_tree() override;

    FakeEmr* emr = nullptr;
    // Runs before every question to the tree: a slow application, for instance.
    std::function<void()> on_tree_call;

private:
    class EmrInput;
    class EmrTree;
    std::unique_ptr<EmrInput> input_;
    std::unique_ptr<EmrTree> tree_;
};

class FakeEmr {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    FakeEmr(FakeEmrDesktop& desk, platform::WindowId hwnd, std::uint32_t pid, platform::ScreenRect window, Clock now);
    ~FakeEmr();

    std::size_t add_field(EmrField field);
    std::size_t add_button(std::string name, platform::ScreenRect rect);
    // An element of no interest to the fill laid over part of the form (it answers first).
    FakeElementPtr add_cover(platform::ScreenRect rect, platform::ElementRole role = platform::ElementRole::Other);

    EmrField& field(std::size_t index) { return fields_.at(index); }
    int button_clicks(std::size_t index) const { return buttons_.at(index).clicks; }

    // Every field and button moves by (dx, dy), as when the page scrolls or grows above them.
    void move_all(double dx, double dy);
    void move_button(std::size_t index, platform::ScreenRect rect);
    // The field gets a new element; the old one can no longer be read.
    void recreate(std::size_t index);
    void move_window(double dx, double dy);

    // Runs after every Ctrl+V with the field that took it (none when nothing had the focus).
    std::function<void(FakeEmr&, std::optional<std::size_t>)> after_paste;

    // What happened, in order: "click x,y: field N", "click x,y: button Sign", "focus field N",
    // "focus none", "paste field N", "end field N", "home field N".
    std::vector<std::string> events;

    // --- called by the desktop's input and tree ---
    void click(std::int32_t x, std::int32_t y);
    void chord(platform::SimKey key);
    // Brings the elements up to date with the fields (a test may have changed them) and lets
    // a delayed focus arrive.
    void settle_focus();

private:
    struct Button {
        std::string name;
        FakeElementPtr element;
        int clicks = 0;
    };

    void focus(std::optional<std::size_t> field);
    std::optional<std::size_t> focused_field() const;
    void sync(std::size_t index);
    std::optional<std::size_t> field_at(double x, double y) const;

    FakeEmrDesktop& desk_;
    platform::WindowId hwnd_;
    std::uint32_t pid_;
    FakeElementPtr root_;
    Clock now_;
    std::vector<EmrField> fields_;
    std::vector<Button> buttons_;
    std::optional<std::size_t> pending_focus_;
    std::chrono::steady_clock::time_point pending_at_{};
};

}  // namespace fakes
