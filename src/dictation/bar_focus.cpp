#include "dictation/bar_focus.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <thread>
#include <vector>

#include "dictation/bar_view.h"
#include "dictation/dictation_reads.h"
#include "dictation/hud_window.h"
#include "dictation/ptt_state.h"
#include "emr/window_info.h"
#include "shell/app_state.h"
#include "shell/bring_to_front.h"
#include "shell/diag_log.h"
#include "shell/tray_menu.h"

using namespace std::chrono_literals;

namespace tavo {
namespace {

const std::string label(bar_label);
constexpr std::chrono::milliseconds give_back_settle = 120ms;

// The topmost shown window of `pid`, or none.
std::optional<platform::WindowId> top_window_of(const App& app, std::uint32_t pid) {
    auto& windows = app.desk().windows();
    for (platform::WindowId window : windows.top_level_windows()) {
        auto attributes = windows.window_attributes(window);
        if (attributes && attributes->pid == pid && attributes->visible && !attributes->minimised) return window;
    }
    return std::nullopt;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Digits with at most one point and an optional sign; no exponent, hex, "nan" or "inf".
std::optional<double> plain_decimal(std::string_view text) {
    text = trim(text);
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::function<void(std::chrono::milliseconds)>& bar_focus_sleeper() {
    static std::function<void(std::chrono::milliseconds)> sleeper = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
    return sleeper;
}

bool own_window_in_front(const App& app) {
    const std::optional<std::uint32_t> pid = foreground_process_id(app);
    return pid && *pid == app.desk().processes().own_process_id();
}

void set_bar_focusable(const App& app, bool take, std::optional<std::uint32_t> give_back_to) {
    platform::Framework* fw = app.framework;
    const auto bar = platform::run_on_main_and_wait_for<std::optional<std::uint64_t>>(
        *fw, window_op_deadline, [fw, take]() -> std::optional<std::uint64_t> {
            if (!fw->set_window_focusable(label, take)) return std::nullopt;
            return fw->native_window_id(label);
        });
    if (take) {
        // A bar that was just mapped may still be taken in by the window manager: asked once more.
        if (bar && *bar && !force_foreground(app, **bar)) (void)force_foreground(app, **bar);
        return;
    }
    if (!give_back_to) return;
    if (auto window = top_window_of(app, *give_back_to)) (void)force_foreground(app, *window);
}

void open_dictation_box(const App& app) {
    auto& ptt = state<PttState>(app);
    const std::optional<std::uint32_t> front = foreground_process_id(app);
    const std::uint32_t own = app.desk().processes().own_process_id();
    const bool foreign = front && *front != own;
    const bool idle = !key_session_active(app);
    const Settings settings = state<AppState>(app).settings.get();
    const std::optional<TemplateRef> current =
        current_template(settings, ptt.account.get().templates, settings.dictation.kind);
    const std::string key_label = tray_ptt_key_label(app);

    ptt.bar_generation.fetch_add(1);
    bool was_visible = false;
    {
        auto hud = ptt.hud.lock();
        was_visible = hud->visible;
        if (idle) {
            hud->phase = "pick";
            hud->tone = "neutral";
            hud->title = "Choose a template";
            hud->detail = fmt::format("Then hold {} and dictate", key_label);
            hud->startedAt.reset();
            hud->actions.clear();
            hud->template_ = current;
            hud->byVoice = false;
        }
        hud->visible = true;
        if (hud->keyLabel.empty()) hud->keyLabel = key_label;
    }
    push_hud_state(app);
    show_bar(app, was_visible);
    ptt.box_previous_app.set(FrontProcess{foreign, front.value_or(0)});
    ptt.box_open.store(true);
    set_bar_focusable(app, true);
    emit_ptt_picker(app, true);
}

BarFocusRelease release_bar_focus(const App& app, bool wait) {
    auto& ptt = state<PttState>(app);
    FrontProcess previous;
    {
        auto slot = ptt.box_previous_app.lock();
        previous = *slot;
        slot->foreign = false;
    }
    const bool was_open = ptt.box_open.exchange(false);
    set_bar_focusable(app, false, previous.foreign ? std::optional<std::uint32_t>(previous.pid) : std::nullopt);
    if (wait && was_open && own_window_in_front(app)) bar_focus_sleeper()(give_back_settle);
    return {previous.foreign, previous.pid};
}

void close_template_picker(const App& app, bool wait) {
    (void)release_bar_focus(app, wait);
    emit_ptt_picker(app, false);
    if (state<PttState>(app).hud.get().phase == "pick") refresh_bar(app);
}

BarSize parse_bar_size(const std::optional<std::string>& text) {
    std::vector<std::string_view> pieces;
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    while (true) {
        const std::size_t comma = rest.find(',');
        pieces.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    BarSize size;
    if (auto height = plain_decimal(pieces[0])) size.height = *height;
    if (pieces.size() > 1) size.pill_height = plain_decimal(pieces[1]);
    if (pieces.size() > 2) size.width = plain_decimal(pieces[2]);
    return size;
}

void resize_bar(const App& app, const BarSize& size) {
    auto& ptt = state<PttState>(app);
    const double height = std::clamp(size.height, 56.0, 480.0);
    ptt.bar_height.set(height);
    if (size.pill_height) ptt.pill_height.set(std::clamp(*size.pill_height, 56.0, height));
    if (size.width) ptt.bar_width.set(std::clamp(*size.width, 48.0, 1200.0));
    platform::Framework* fw = app.framework;
    const auto frame = platform::run_on_main_and_wait_for<std::optional<platform::WindowFrame>>(
        *fw, window_op_deadline, [fw]() -> std::optional<platform::WindowFrame> {
            if (!fw->window_exists(label)) return std::nullopt;
            auto frame = fw->window_frame(label);
            if (!frame) return std::nullopt;
            return *frame;
        });
    if (!frame || !*frame) return;
    const platform::PixelRect& r = (*frame)->rect;
    {
        auto anchor = ptt.bar_anchor.lock();
        if (!*anchor)
            *anchor = BarAnchor{static_cast<std::int32_t>(r.x + static_cast<std::int64_t>(r.width)),
                                static_cast<std::int32_t>(r.y + static_cast<std::int64_t>(r.height))};
    }
    apply_bar_geometry(app, height, (*frame)->scale);
}

void set_bar_minimized(const App& app, bool minimized) {
    state<PttState>(app).hud.lock()->minimized = minimized;
    push_hud_state(app);
}

void set_microphone_choice(const App& app, const std::optional<std::string>& id) {
    {
        auto hud = state<PttState>(app).hud.lock();
        hud->microphone = id;
        hud->visit.microphone = id;
    }
    push_hud_state(app);
}

void window_start_dragging(const App& app) {
    platform::Framework* fw = app.framework;
    (void)fw->post([fw] {
        static std::atomic<bool> told{false};
        auto started = fw->start_window_drag(label);
        if (!started && !told.exchange(true)) diag_log(fmt::format("dictation bar: drag did not start: {}", started.error()));
    });
}

}  // namespace tavo
