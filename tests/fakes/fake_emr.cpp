/*
 * Plays a small form behind the fake desktop's input and element tree. A simulated key or click
 * goes first to the desktop's scripted input; once that succeeds, clicks and Control chords are
 * handed to FakeEmr, which updates its state and logs events. A question to the tree first copies
 * the fields into their elements and lets a due focus arrive, then the plain fake tree answers.
 * Both paths share `tree.focused`, the one record of the focus. The form registers itself in the
 * desktop's `emr` pointer; while that is null, nothing is forwarded to a form.
 */
#include "fakes/fake_emr.h"

#include <algorithm>
#include <set>

namespace fakes {
namespace {

// The right and bottom edges are outside: with x 10 and width 5, 10 is inside and 15 is not, so
// two rectangles that touch do not both claim a point.
bool inside(const platform::ScreenRect& rect, double x, double y) {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

}  // namespace

// Input that reaches the EMR: recorded by the desktop's scripted keyboard, then played into
// the form. Built on the fake so that whatever else the port offers still has an answer.
class FakeEmrDesktop::EmrInput : public FakeInput {
public:
    explicit EmrInput(FakeEmrDesktop& desk) : desk_(desk) {}

    std::expected<std::unique_ptr<platform::InputSimulation>, std::string> simulation() override {
        // An error scripted on `keys` is passed on unchanged, and no wrapper is built around a
        // missing simulation.
        auto inner = desk_.keys.simulation();
        if (!inner) return std::unexpected(inner.error());
        return std::make_unique<Simulation>(desk_, std::move(*inner));
    }
    bool keys_held(std::span<const std::string> keys) override { return desk_.keys.keys_held(keys); }

private:
    class Simulation : public platform::InputSimulation {
    public:
        Simulation(FakeEmrDesktop& desk, std::unique_ptr<platform::InputSimulation> inner)
            : desk_(desk), inner_(std::move(inner)) {}
        std::expected<void, std::string> key_down(platform::SimKey key) override {
            auto done = inner_->key_down(key);
            // A press that the scripted keyboard fails does not reach the form and leaves the
            // Control state alone.
            if (!done) return done;
            if (key == platform::SimKey::Control) {
                control_ = true;
            } else if (control_ && desk_.emr) {
                // Only keys pressed while Control is down count as chords; a plain V is recorded
                // by the inner simulation but changes no field.
                desk_.emr->chord(key);
            }
            return done;
        }
        std::expected<void, std::string> key_up(platform::SimKey key) override {
            auto done = inner_->key_up(key);
            // After a failed release Control still counts as held, so the next key is again a
            // chord.
            if (done && key == platform::SimKey::Control) control_ = false;
            return done;
        }
        // Typed text goes to the inner simulation only; the form's fields take text through
        // Ctrl+V.
        std::expected<void, std::string> type_text(std::string_view text) override { return inner_->type_text(text); }
        std::expected<void, std::string> click(std::int32_t x, std::int32_t y) override {
            auto done = inner_->click(x, y);
            if (done && desk_.emr) desk_.emr->click(x, y);
            return done;
        }

    private:
        FakeEmrDesktop& desk_;
        std::unique_ptr<platform::InputSimulation> inner_;
        // Held per simulation: a new one starts with Control up, whatever an earlier one left
        // pressed.
        bool control_ = false;
    };

    FakeEmrDesktop& desk_;
};

// The desktop's fake tree, with the form's delayed focus arriving before every question.
class FakeEmrDesktop::EmrTree : public FakeAccessibilityTree {
public:
    explicit EmrTree(FakeEmrDesktop& desk) : desk_(desk) {}

    platform::ElementRef element_of_window(platform::WindowId window) override {
        return t().element_of_window(window);
    }
    platform::ElementRef element_at_point(std::int32_t x, std::int32_t y) override {
        return t().element_at_point(x, y);
    }
    platform::ElementRef focused_element() override { return t().focused_element(); }
    platform::ElementRef find_first(const platform::ElementRef& root, const platform::ElementQuery& query) override {
        return t().find_first(root, query);
    }
    std::optional<std::vector<platform::ElementRef>> find_all(const platform::ElementRef& root,
                                                              const platform::ElementQuery& query) override {
        return t().find_all(root, query);
    }
    platform::ElementRef parent(const platform::ElementRef& element) override { return t().parent(element); }
    std::vector<platform::ElementRef> children(const platform::ElementRef& element) override {
        return t().children(element);
    }
    bool same_element(const platform::ElementRef& a, const platform::ElementRef& b) override {
        return t().same_element(a, b);
    }
    platform::ElementRole role(const platform::ElementRef& element) override { return t().role(element); }
    std::optional<std::uint32_t> role_code(const platform::ElementRef& element) override {
        return t().role_code(element);
    }
    std::optional<std::string> name(const platform::ElementRef& element) override { return t().name(element); }
    std::optional<std::string> automation_id(const platform::ElementRef& element) override {
        return t().automation_id(element);
    }
    std::optional<std::string> class_name(const platform::ElementRef& element) override {
        return t().class_name(element);
    }
    std::optional<std::string> framework_id(const platform::ElementRef& element) override {
        return t().framework_id(element);
    }
    std::optional<std::uint32_t> process_id(const platform::ElementRef& element) override {
        return t().process_id(element);
    }
    std::optional<platform::ScreenRect> rect(const platform::ElementRef& element) override {
        return t().rect(element);
    }
    std::optional<platform::ElementValue> value(const platform::ElementRef& element) override {
        return t().value(element);
    }
    std::optional<bool> expanded(const platform::ElementRef& element) override { return t().expanded(element); }
    bool expand(const platform::ElementRef& element) override { return t().expand(element); }
    bool collapse(const platform::ElementRef& element) override { return t().collapse(element); }

private:
    // Each override goes through here, so the form is up to date before the answer. The hook runs
    // first: if it moves the test's clock forward, a delayed focus that has thereby come due
    // arrives in time for this same question.
    FakeAccessibilityTree& t() {
        if (desk_.on_tree_call) desk_.on_tree_call();
        if (desk_.emr) desk_.emr->settle_focus();
        return desk_.tree;
    }
    FakeEmrDesktop& desk_;
};

// The wrappers only store the reference here, so handing them `*this` during construction is fine.
// The base class's `keys` and `tree`, which they use later, already exist.
FakeEmrDesktop::FakeEmrDesktop()
    : input_(std::make_unique<EmrInput>(*this)), tree_(std::make_unique<EmrTree>(*this)) {}
FakeEmrDesktop::~FakeEmrDesktop() = default;
platform::Input& FakeEmrDesktop::input() { return *input_; }
platform::AccessibilityTree& FakeEmrDesktop::accessibility_tree() { return *tree_; }

// Registers the window in three places that must agree on id and process: the process list, the
// window list and the tree. The root goes in front of the tree's other windows, and the new window
// becomes the foreground one.
FakeEmr::FakeEmr(FakeEmrDesktop& desk, platform::WindowId hwnd, std::uint32_t pid, platform::ScreenRect window,
                 Clock now)
    : desk_(desk), hwnd_(hwnd), pid_(pid), now_(std::move(now)) {
    desk_.procs.image_paths[pid] = "/usr/bin/fake-emr";
    desk_.wins.add(hwnd, plain_window(pid, "Chart", window.width, window.height, window.x, window.y));
    desk_.wins.foreground = hwnd;
    root_ = fake_element(platform::ElementRole::Other, pid, window);
    desk_.tree.windows.insert(desk_.tree.windows.begin(), {hwnd, root_});
    desk_.emr = this;
}

FakeEmr::~FakeEmr() {
    // A second form on the same desktop takes over the pointer; destroying the first must not
    // detach the second.
    if (desk_.emr == this) desk_.emr = nullptr;
}

// The returned index stays valid for the form's life, since fields are only ever appended. An
// element passed in with the field is replaced by a fresh one.
std::size_t FakeEmr::add_field(EmrField field) {
    field.element = fake_element(field.accessible ? platform::ElementRole::Edit : platform::ElementRole::Other, pid_,
                                 field.rect);
    adopt(root_, field.element);
    fields_.push_back(std::move(field));
    // The new element has only role, process and place so far; this fills in name and value.
    sync(fields_.size() - 1);
    return fields_.size() - 1;
}

std::size_t FakeEmr::add_button(std::string name, platform::ScreenRect rect) {
    auto element = fake_element(platform::ElementRole::Button, pid_, rect);
    element->name = name;
    // Buttons answer before the fields they are laid over.
    element->parent = root_;
    // The button added last comes first among the children. click() searches in the order of
    // `buttons_` instead, so where two buttons overlap the one added first takes the click.
    root_->children.insert(root_->children.begin(), element);
    buttons_.push_back({std::move(name), element, 0});
    return buttons_.size() - 1;
}

// A cover exists in the tree alone: click() does not look at it, so a click there still reaches
// the button or field at that point, and move_all() leaves it in place.
FakeElementPtr FakeEmr::add_cover(platform::ScreenRect rect, platform::ElementRole role) {
    auto element = fake_element(role, pid_, rect);
    element->parent = root_;
    root_->children.insert(root_->children.begin(), element);
    return element;
}

// Copies one way, from field to element, so changes made directly to a field's element are
// overwritten at the next question. An empty label becomes no name, and a field that is not
// accessible has no value to read.
void FakeEmr::sync(std::size_t index) {
    EmrField& field = fields_.at(index);
    FakeElement& element = *field.element;
    element.role = field.accessible ? platform::ElementRole::Edit : platform::ElementRole::Other;
    element.rect = field.rect;
    element.name = field.label.empty() ? std::nullopt : std::optional<std::string>(field.label);
    element.value = field.accessible ? std::optional<platform::ElementValue>(platform::ElementValue{field.value, false})
                                     : std::nullopt;
}

void FakeEmr::move_all(double dx, double dy) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].rect.x += dx;
        fields_[i].rect.y += dy;
        sync(i);
    }
    // A button keeps its place only in its element, so there is nothing to sync, but the element
    // must have a rectangle.
    for (auto& button : buttons_) {
        button.element->rect->x += dx;
        button.element->rect->y += dy;
    }
}

void FakeEmr::move_button(std::size_t index, platform::ScreenRect rect) { buttons_.at(index).element->rect = rect; }

void FakeEmr::recreate(std::size_t index) {
    EmrField& field = fields_.at(index);
    // Has to be read before the element is swapped, since focus is matched by element pointer.
    const bool had_focus = desk_.tree.focused == field.element;
    FakeElementPtr old = field.element;
    auto& siblings = root_->children;
    auto at = std::find(siblings.begin(), siblings.end(), old);
    field.element = fake_element(old->role, pid_, field.rect);
    field.element->parent = root_;
    // The new element takes the old one's slot, so the order among the siblings is kept.
    if (at != siblings.end()) *at = field.element;
    // The old element can no longer be read: no place, no value.
    old->rect.reset();
    old->value.reset();
    old->parent.reset();
    sync(index);
    // The focus does not carry over to the new element, and this loss is not logged as an event.
    if (had_focus) desk_.tree.focused = nullptr;
}

// Shifts only the window's own rectangle. Fields and buttons keep their screen positions until
// move_all() is called.
void FakeEmr::move_window(double dx, double dy) {
    for (auto& window : desk_.wins.windows) {
        if (window.id != hwnd_ || !window.attributes.rect) continue;
        window.attributes.rect->x += dx;
        window.attributes.rect->y += dy;
    }
}

// Where fields overlap, the one added first wins.
std::optional<std::size_t> FakeEmr::field_at(double x, double y) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (inside(fields_[i].rect, x, y)) return i;
    }
    return std::nullopt;
}

// Gives none when nothing has the focus, and also when it is on an element that is not a field,
// such as a button or cover.
std::optional<std::size_t> FakeEmr::focused_field() const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (desk_.tree.focused && desk_.tree.focused == fields_[i].element) return i;
    }
    return std::nullopt;
}

// Any direct change of focus cancels a delayed one still on its way. The argument is a copy, so
// settle_focus() can pass `pending_focus_` itself although it is reset first.
void FakeEmr::focus(std::optional<std::size_t> field) {
    pending_focus_.reset();
    desk_.tree.focused = field ? fields_.at(*field).element : nullptr;
    events.push_back(field ? "focus field " + std::to_string(*field) : std::string("focus none"));
}

void FakeEmr::settle_focus() {
    for (std::size_t i = 0; i < fields_.size(); ++i) sync(i);
    // With a click at 100 ms and a delay of 50 ms, a question at 149 ms still sees the old focus
    // and one at 150 ms sees the new.
    if (pending_focus_ && now_() >= pending_at_) focus(pending_focus_);
}

void FakeEmr::click(std::int32_t x, std::int32_t y) {
    const std::string at = "click " + std::to_string(x) + "," + std::to_string(y) + ": ";
    // Buttons are tried before fields. A button click neither moves the focus nor cancels a
    // delayed one.
    for (auto& button : buttons_) {
        if (button.element->rect && inside(*button.element->rect, x, y)) {
            ++button.clicks;
            events.push_back(at + "button " + button.name);
            return;
        }
    }
    auto hit = field_at(x, y);
    if (!hit) {
        events.push_back(at + "nothing");
        focus(std::nullopt);
        return;
    }
    events.push_back(at + "field " + std::to_string(*hit));
    EmrField& field = fields_[*hit];
    if (field.recreated_on_click) {
        // Cleared first, so only one click replaces the element. It happens before the focus is
        // set, which then lands on the new element.
        field.recreated_on_click = false;
        recreate(*hit);
    }
    if (field.refuses_focus) return;
    const std::size_t target = field.focus_jumps_to.value_or(*hit);
    if (field.focus_delay.count() > 0) {
        // Until the delay is over the old focus stays and still receives chords. Another delayed
        // click in the meantime replaces this target and time.
        pending_focus_ = target;
        pending_at_ = now_() + field.focus_delay;
        return;
    }
    focus(target);
    // The test may have shortened the value since the caret was last set.
    fields_[target].caret = std::min(fields_[target].caret, fields_[target].value.size());
}

void FakeEmr::chord(platform::SimKey key) {
    // A delayed focus that is due by now must arrive first, or the key would go to the previous
    // field.
    settle_focus();
    const auto index = focused_field();
    if (key == platform::SimKey::V) {
        events.push_back(index ? "paste field " + std::to_string(*index) : std::string("paste nowhere"));
        if (index) {
            EmrField& field = fields_[*index];
            const std::string text = desk_.clip.item("text/plain").value_or("");
            // Pasting "XY" into "abcd" with the caret at 2 gives "abXYcd" and moves the caret to
            // 4.
            const std::size_t caret = std::min(field.caret, field.value.size());
            field.value.insert(caret, text);
            field.caret = caret + text.size();
            // The limit cuts the end of the whole value, not the pasted text: "abXYcd" with a
            // limit of 5 becomes "abXYc", and the caret stays at 4.
            if (field.cut_at && field.value.size() > *field.cut_at) {
                field.value.resize(*field.cut_at);
                field.caret = std::min(field.caret, field.value.size());
            }
            sync(*index);
        }
        // Runs last, with the element already synced, so the hook sees the finished paste and may
        // change the form. It also runs when nothing had the focus.
        if (after_paste) after_paste(*this, index);
        return;
    }
    if (!index) {
        events.push_back(key == platform::SimKey::End ? "end nowhere" : "key nowhere");
        return;
    }
    EmrField& field = fields_[*index];
    if (key == platform::SimKey::End) {
        field.caret = field.value.size();
        events.push_back("end field " + std::to_string(*index));
        // With a count of 1 the first Ctrl+End logs "end field N" and then "focus none"; once the
        // field is focused again, the next one keeps the focus.
        if (field.caret_leaves_after_end > 0) {
            --field.caret_leaves_after_end;
            focus(std::nullopt);
        }
    } else if (key == platform::SimKey::Home) {
        // Chords other than V, End and Home leave a focused field unchanged and log nothing.
        field.caret = 0;
        events.push_back("home field " + std::to_string(*index));
    }
}

}  // namespace fakes
