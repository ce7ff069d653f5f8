/*
 * Turns the dictation bar's view into ordered JSON and sends it as text to the bar window.
 * `emit_hud_state` goes through `hud_state_json` to `write_hud_state`, which builds the object and
 * hands the visit, the lists and the optional values to the small helpers above it. Every key is
 * written on each call, so a receiver finds the same set whatever the state. The functions keep no
 * state of their own.
 */
#include "dictation/hud_json.h"

#include "settings/settings_json.h"

namespace tavo {
namespace {

using Json = nlohmann::ordered_json;

// An absent value becomes an explicit null, not a missing key, so a reader can tell "none" from a
// name it does not know.
template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

template <class T, class F>
Json list_json(const std::vector<T>& items, F&& one) {
    // Starts as an array because a default `Json` is null: without this, an empty vector would be
    // written as null instead of [].
    Json out = Json::array();
    for (const auto& item : items) out.push_back(one(item));
    return out;
}

Json microphone_json(const Microphone& mic) { return Json{{"id", mic.id}, {"label", mic.label}}; }

Json visit_json(const HudVisit& visit) {
    Json out = Json::object();
    out["loaded"] = visit.loaded;
    out["signedIn"] = visit.signedIn;
    out["templates"] = list_json(visit.templates, [](const VisitTemplate& t) {
        return Json{{"value", t.value}, {"name", t.name}, {"group", t.group}};
    });
    out["template"] = optional_json(visit.template_);
    out["microphones"] = list_json(visit.microphones, microphone_json);
    out["microphone"] = optional_json(visit.microphone);
    out["noteLanguages"] = list_json(visit.noteLanguages, [](const NoteLanguage& language) {
        return Json{{"id", language.id}, {"label", language.label}};
    });
    out["noteLanguage"] = optional_json(visit.noteLanguage);
    out["consent"] = visit.consent;
    out["consented"] = visit.consented;
    out["elapsedMs"] = visit.elapsedMs;
    out["runningSince"] = optional_json(visit.runningSince);
    out["paused"] = visit.paused;
    out["locked"] = visit.locked;
    out["verifyCount"] = visit.verifyCount;
    out["audio"] = visit.audio;
    out["audioSupport"] = optional_json(visit.audioSupport);
    out["audioNotice"] = optional_json(visit.audioNotice);
    out["locale"] = optional_json(visit.locale);
    return out;
}

}  // namespace

void write_kind_field(Json& out, DictationKind kind) { out["kind"] = std::string(dictation_kind_text(kind)); }

void write_bar_field(Json& out, BarMode bar) { out["bar"] = std::string(bar_mode_text(bar)); }

Json template_ref_json(const TemplateRef& ref) {
    Json out = Json::object();
    out["id"] = ref.id;
    out["name"] = ref.name;
    write_kind_field(out, ref.kind);
    return out;
}

void write_hud_state(Json& out, const HudState& hud) {
    // Replaces whatever `out` held before. `ordered_json` keeps insertion order, so the order of
    // the assignments below is the order of the keys in the text; moving a line moves its key.
    out = Json::object();
    out["maintenance"] = hud.maintenance;
    out["visible"] = hud.visible;
    out["phase"] = hud.phase;
    out["tone"] = hud.tone;
    out["title"] = hud.title;
    out["detail"] = hud.detail;
    // Does the work of `optional_json` by hand, since a `TemplateRef` has to pass through
    // `template_ref_json` first.
    out["template"] = hud.template_ ? template_ref_json(*hud.template_) : Json(nullptr);
    out["byVoice"] = hud.byVoice;
    out["startedAt"] = optional_json(hud.startedAt);
    out["elapsedMs"] = hud.elapsedMs;
    out["paused"] = hud.paused;
    out["minimized"] = hud.minimized;
    out["latched"] = hud.latched;
    out["canOpen"] = hud.canOpen;
    out["keyLabel"] = hud.keyLabel;
    out["hold"] = hud.hold;
    out["templates"] = list_json(hud.templates, template_ref_json);
    out["kind"] = hud.kind;
    out["actions"] = hud.actions;
    out["bar"] = hud.bar;
    out["bars"] = hud.bars;
    out["wide"] = hud.wide;
    out["visit"] = visit_json(hud.visit);
    out["microphones"] = list_json(hud.microphones, microphone_json);
    out["microphone"] = optional_json(hud.microphone);
    out["micDefault"] = optional_json(hud.micDefault);
    out["style"] = hud.style;
    out["diff"] = list_json(hud.diff, [](const DiffPart& part) { return Json{{"text", part.text}, {"kind", part.kind}}; });
}

Json hud_state_json(const HudState& hud) {
    Json out;
    write_hud_state(out, hud);
    return out;
}

void emit_hud_state(const App& app, const HudState& hud) {
    // The -1 gives compact text on one line. The `replace` handler puts U+FFFD in place of invalid
    // UTF-8; with the default handler `dump` would throw on, for example, a badly encoded device
    // label, and the bar would get no update.
    app.fw().emit_to("ptt-hud", "ptt-hud", hud_state_json(hud).dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace tavo
