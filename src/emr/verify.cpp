#include "emr/verify.h"

#include <algorithm>

#include <fmt/format.h>

#include "emr/engine_requests.h"
#include "emr/fill_text.h"
#include "emr/locate.h"
#include "emr/paste_keys.h"
#include "emr/paste_clock.h"
#include "emr/ui_automation.h"
#include "emr/window_info.h"
#include "shell/diag_log.h"

namespace tavo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t snippet_chars = 60;
constexpr std::size_t middle_after = 120;
constexpr std::size_t word_reach = 16;
constexpr std::size_t excerpt_chars = 40;

std::u32string ending_of(std::u32string_view text) {
    const std::size_t start = text.size() - snippet_chars;
    std::u32string_view tail = text.substr(start);
    if (!is_white_space(text[start - 1])) {
        const std::size_t reach = std::min(word_reach, tail.size());
        for (std::size_t i = 0; i < reach; ++i) {
            if (is_white_space(tail[i])) {
                tail = tail.substr(i);
                break;
            }
        }
    }
    std::size_t lead = 0;
    while (lead < tail.size() && is_white_space(tail[lead])) ++lead;
    return std::u32string(tail.substr(lead));
}

json middle_of(std::u32string_view text) {
    json excerpts = json::array();
    for (std::size_t quarter = 1; quarter <= 3; ++quarter) {
        std::size_t at = quarter * text.size() / 4;
        for (std::size_t moved = 0; moved < word_reach && at < text.size(); ++moved) {
            if (at > 0 && is_white_space(text[at - 1])) break;
            ++at;
        }
        const std::u32string_view excerpt = trim_white_space(text.substr(at, excerpt_chars));
        if (!excerpt.empty()) excerpts.push_back(to_utf8(excerpt));
    }
    return excerpts;
}

bool is_bool_or_absent(const json& item, const char* key) {
    auto it = item.find(key);
    return it == item.end() || it->is_null() || it->is_boolean();
}

bool flag(const json& value) { return value.is_boolean() && value.get<bool>(); }

std::optional<VerifyItem> read_item(const json& item) {
    VerifyItem out;
    if (item.is_object()) {
        auto key = item.find("key");
        auto landed = item.find("landed");
        if (key == item.end() || !key->is_string() || landed == item.end() || !landed->is_boolean()) return std::nullopt;
        if (!is_bool_or_absent(item, "partial") || !is_bool_or_absent(item, "partlyVisible")) return std::nullopt;
        out.key = key->get<std::string>();
        out.landed = landed->get<bool>();
        if (auto it = item.find("partial"); it != item.end()) out.partial = flag(*it);
        if (auto it = item.find("partlyVisible"); it != item.end()) out.partlyVisible = flag(*it);
        return out;
    }
    if (item.is_array()) {
        if (item.size() < 2 || item.size() > 4 || !item[0].is_string() || !item[1].is_boolean()) return std::nullopt;
        for (std::size_t i = 2; i < item.size(); ++i) {
            if (!item[i].is_null() && !item[i].is_boolean()) return std::nullopt;
        }
        out.key = item[0].get<std::string>();
        out.landed = item[1].get<bool>();
        if (item.size() > 2) out.partial = flag(item[2]);
        if (item.size() > 3) out.partlyVisible = flag(item[3]);
        return out;
    }
    return std::nullopt;
}

std::string cut_chars(std::string_view text, std::size_t limit) {
    const std::u32string points = to_code_points(text);
    if (points.size() <= limit) return std::string(text);
    return to_utf8(std::u32string_view(points).substr(0, limit));
}

}  // namespace

json verify_checks_json(const std::vector<VerifyField>& fields) {
    json checks = json::array();
    for (const auto& field : fields) {
        const FillTarget& target = field.target;
        if (target.keys.empty()) continue;
        const std::u32string points = to_code_points(target.text);
        const std::u32string_view text = trim_white_space(points);
        // The service refuses the whole request for one blank snippet.
        if (text.empty()) continue;
        json check = {
            {"key", target.keys.front()},
            {"label", box_name(target)},
            {"box", {{"x", target.box.x}, {"y", target.box.y}, {"width", target.box.width}, {"height", target.box.height}}},
            {"snippet", to_utf8(text.substr(0, snippet_chars))},
            {"length", std::max<std::size_t>(text.size(), 1)},
        };
        if (text.size() > snippet_chars) check["ending"] = to_utf8(ending_of(text));
        if (text.size() > middle_after) {
            json middle = middle_of(text);
            if (!middle.empty()) check["middle"] = std::move(middle);
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

std::optional<std::string> scroll_long_box(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                           std::uint32_t shot_height, const std::vector<VerifyField>& fields) {
    if (!is_foreground_window(app, window.hwnd)) return std::nullopt;
    auto now = visible_window_rect(app, window.hwnd);
    if (!now || rect_moved(*now, window.rect)) return std::nullopt;
    auto focused = focused_element(app);
    if (!focused) return std::nullopt;
    const auto focused_rect = element_rect(app, focused);

    const VerifyField* chosen = nullptr;
    for (const auto& field : fields) {
        const FillTarget& target = field.target;
        if (!target.multiLine || target.keys.empty()) continue;
        if (trim_white_space(to_code_points(target.text)).size() <= snippet_chars) continue;
        bool has_focus = false;
        if (field.element) {
            has_focus = same_element(app, focused, field.element);
        } else if (focused_rect) {
            const Point click = screen_point(window, shot_width, shot_height, target.click);
            const bool inside = click.x >= focused_rect->x && click.x <= focused_rect->x + focused_rect->width &&
                                click.y >= focused_rect->y && click.y <= focused_rect->y + focused_rect->height;
            has_focus = inside &&
                        rect_overlap(screen_box(window, shot_width, shot_height, target.box), *focused_rect) >= 0.5;
        }
        if (!has_focus) continue;
        if (chosen) return std::nullopt;
        chosen = &field;
    }
    if (!chosen) return std::nullopt;

    const std::string label = log_label(chosen->target);
    auto scrolled = run_input_on_main(app, chord_deadline, "Input timed out", ctrl_home_worker);
    if (!scrolled) {
        diag_log(fmt::format("emr: [{}] check: could not scroll the box to its start ({})", label,
                             cut_chars(scrolled.error(), 60)));
        return std::nullopt;
    }
    paste_clock().sleep(200ms);
    diag_log(fmt::format("emr: [{}] check: box scrolled to its start for a second screenshot", label));
    return chosen->target.keys.front();
}

std::expected<std::vector<VerifyItem>, std::string> read_verify_result(const json& answer) {
    const std::unexpected<std::string> bad{std::string(unexpected_answer_text)};
    const json* list = nullptr;
    if (answer.is_object()) {
        auto it = answer.find("results");
        if (it == answer.end() || !it->is_array()) return bad;
        list = &*it;
    } else if (answer.is_array() && answer.size() == 1 && answer[0].is_array()) {
        list = &answer[0];  // the record in its array form: [[item, ...]]
    } else {
        return bad;
    }
    std::vector<VerifyItem> items;
    for (const auto& entry : *list) {
        auto item = read_item(entry);
        if (!item) return bad;
        items.push_back(std::move(*item));
    }
    return items;
}

std::expected<std::vector<VerifyItem>, std::string> verify_request(const App& app, json body) {
    auto answer = emr_bridge_request(app, "verify", std::move(body), verify_request_timeout);
    if (!answer) return std::unexpected(answer.error());
    return read_verify_result(*answer);
}

ScreenVerdict screenshot_verdict(const VerifyItem& item) {
    if (item.landed) return ScreenVerdict::Landed;
    if (item.partlyVisible) return ScreenVerdict::PartlyVisible;
    if (item.partial) return ScreenVerdict::CutOff;
    return ScreenVerdict::NotSeen;
}

ScreenshotVerdicts screenshot_verdicts(const std::vector<VerifyItem>& items) {
    ScreenshotVerdicts out;
    for (const auto& item : items) out[item.key] = screenshot_verdict(item);
    return out;
}

}  // namespace tavo
