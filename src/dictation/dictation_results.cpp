#include "dictation/dictation_results.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "dictation/bar_cards.h"
#include "dictation/ptt_clock.h"

namespace tavo {
namespace {

bool blank(const std::optional<std::string>& text) {
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

void show_listening_card(const App& app, const std::optional<std::string>& title, bool radiology, bool fell_back,
                         const std::optional<std::string>& wanted_mic, bool hold, bool latched,
                         const std::string& key_label, const std::optional<std::string>& template_name) {
    const std::string heading = title ? *title : radiology ? "Dictating report" : "Listening";
    const std::optional<std::string> mic_default = state<PttState>(app).hud.get().micDefault;
    std::string detail;
    if (fell_back) {
        const std::string wanted = blank(wanted_mic) ? std::string("Chosen microphone") : *wanted_mic;
        detail = blank(mic_default)
                     ? fmt::format("Using default mic. {} not found", wanted)
                     : fmt::format("Using default mic. {} not found, recording with {}", wanted, *mic_default);
    } else {
        detail = hold && !latched ? fmt::format("Release {} to paste", key_label)
                                  : fmt::format("{0} paste \u00b7 {0} + Space pause", key_label);
        if (template_name) detail += " \u00b7 " + *template_name;
    }
    const std::uint64_t now = now_unix_ms();
    show_bar_card(app, {"listening", "neutral", heading, detail, {}}, [now](HudState& hud) {
        hud.startedAt = now;
        hud.elapsedMs = 0;
        hud.paused = false;
    });
}

void show_writing_card(const App& app, const std::optional<TemplateRef>& chosen, bool by_voice) {
    std::optional<TemplateRef> current = chosen ? chosen : state<PttState>(app).hud.get().template_;
    show_bar_card(app, {"writing", "neutral", "Writing the report\u2026", current ? current->name : "", {}},
                  [&](HudState& hud) {
                      if (chosen) {
                          hud.template_ = chosen;
                          hud.byVoice = by_voice;
                      }
                      hud.paused = false;
                  });
}

void show_rewriting_card(const App& app) {
    show_bar_card(app, {"writing", "neutral", "Rewriting the selection\u2026", "Nothing changes until you press Replace", {}},
                  [](HudState& hud) { hud.paused = false; });
}

}  // namespace tavo
