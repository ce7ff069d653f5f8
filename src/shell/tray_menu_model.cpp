/*
 * Lays out the tray menu from a TrayMenuInputs and nothing else, so equal inputs give equal menus.
 * It starts from a fixed list and inserts the optional blocks for update, EMR, dictation and
 * hotkey notice at set positions. Because those positions are plain indexes, the order of the
 * insertions decides where each block ends up. The ids given here are the ones on_menu_event acts
 * on; disabled entries serve as captions or as commands that have nothing to work on yet.
 */
#include "shell/tray_menu_model.h"

#include <fmt/format.h>

#include "emr/approval.h"
#include "settings/hotkey_label.h"

namespace tavo {
namespace {

using platform::MenuEntry;
using platform::MenuModel;
using Kind = MenuEntry::Kind;

// A tab in a label parts the text from the hotkey shown beside it.
MenuEntry item(std::string id, std::string label, bool enabled = true) {
    return MenuEntry{Kind::Item, std::move(id), std::move(label), enabled, false, {}};
}

// Check items are always enabled; the last flag is the mark.
MenuEntry check(std::string id, std::string label, bool checked) {
    return MenuEntry{Kind::Check, std::move(id), std::move(label), true, checked, {}};
}

MenuEntry separator() { return MenuEntry{Kind::Separator, {}, {}, true, false, {}}; }

MenuEntry submenu(std::string id, std::string label, MenuModel children) {
    return MenuEntry{Kind::Submenu, std::move(id), std::move(label), true, false, std::move(children)};
}

// The position counts in the menu as it is at the time of the call and may be at most its size.
// The entries are moved in ahead of the one now at that position.
void insert_at(MenuModel& menu, std::size_t position, MenuModel entries) {
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end()));
}

MenuEntry templates_submenu(const TrayMenuInputs& in) {
    const DictationSettings& dictation = in.settings.dictation;
    const bool radiology = dictation.kind == DictationKind::Radiology;
    // Each kind of dictation remembers its own template, so switching the kind brings back the
    // mark that belongs to it.
    const std::optional<std::string>& selected =
        radiology ? dictation.lastTemplateId : dictation.lastClinicalTemplateId;
    auto [own, others] = split_templates_by_kind(in.account.templates, dictation.kind);

    MenuModel entries;
    auto add = [&](const TemplateRef& ref) {
        // An empty `selected` equals no id, so before a first choice no template is marked.
        entries.push_back(check(fmt::format("{}{}", template_item_prefix, ref.id), ref.name, selected == ref.id));
    };
    for (const TemplateRef& ref : own) add(ref);
    // The caption appears when the current kind has no templates, even if templates of the other
    // kind follow below it.
    if (own.empty()) entries.push_back(item("ptt-none", "No dictation templates yet", false));
    if (!others.empty()) {
        entries.push_back(separator());
        entries.push_back(item("ptt-others", "Other templates", false));
        for (const TemplateRef& ref : others) add(ref);
    }
    return submenu("ptt-templates", radiology ? "Report template" : "Clinical template", std::move(entries));
}

MenuEntry languages_submenu(const TrayMenuInputs& in) {
    const std::string& chosen = in.settings.dictation.language;
    // English is named when the account has no language or has one without a known name. This
    // affects the label only, not the stored setting.
    std::string_view account_language = "English";
    if (in.account.language)
        if (auto name = dictation_language_name(*in.account.language)) account_language = *name;

    MenuModel entries;
    entries.push_back(check(fmt::format("{}account", language_item_prefix),
                            fmt::format("Same as my TAVO account ({})", account_language), chosen == "account"));
    entries.push_back(separator());
    // The dereference relies on every code in dictation_language_codes having a name. A stored
    // language outside this list, other than "account", leaves the whole submenu unmarked.
    for (std::string_view code : dictation_language_codes)
        entries.push_back(check(fmt::format("{}{}", language_item_prefix, code),
                                std::string(*dictation_language_name(code)), chosen == code));
    return submenu("ptt-languages", "Dictation language", std::move(entries));
}

// Seven entries, ending in a separator that sets the block off from whatever follows, be it the
// EMR block or the fixed separator.
MenuModel dictation_block(const TrayMenuInputs& in) {
    const DictationSettings& dictation = in.settings.dictation;
    const bool radiology = dictation.kind == DictationKind::Radiology;
    const char* how = dictation.mode == DictationMode::Toggle ? "press" : "hold or tap";
    return {
        item("ptt-info", fmt::format("Dictate: {} {}", how, in.ptt_key_label), false),
        templates_submenu(in),
        languages_submenu(in),
        item("ptt-box", fmt::format("Show or hide the dictation bar\t{}", hotkey_label(dictation.hudHotkey))),
        item("ptt-open-last", radiology ? "Open last report in TAVO" : "Open last note in TAVO", in.has_last_result),
        item("ptt-guide", "Dictation set-up…"),
        separator(),
    };
}

MenuModel emr_block(const TrayMenuInputs& in) {
    const EmrSettings& emr = in.settings.emr;
    std::optional<EmrApp> approval;
    // Approvals are kept per account, so without an account id none is looked up. The menu then
    // reads "not chosen yet", and both choosing and forgetting are disabled. With an account but
    // no approval, choosing is enabled and forgetting is not.
    if (in.account.account_id) approval = find_emr_approval(emr.approved, *in.account.account_id);
    return {
        item("send-emr", fmt::format("Send to EMR (beta)\t{}", hotkey_label(emr.hotkey))),
        item("emr-app", fmt::format("EMR window: {}", approval ? emr_app_label(*approval) : "not chosen yet"), false),
        item("emr-change", approval ? "Change EMR window…" : "Choose EMR window…", in.account.account_id.has_value()),
        item("emr-forget", "Forget EMR window", approval.has_value()),
        submenu("", "EMR Assist",
                {item("assist-learn", "Learn…"), item("assist-run", "Run…"), separator(), item("assist-stop", "Stop")}),
    };
}

}  // namespace

std::pair<std::vector<TemplateRef>, std::vector<TemplateRef>> split_templates_by_kind(
    const std::vector<TemplateRef>& templates, DictationKind kind) {
    std::pair<std::vector<TemplateRef>, std::vector<TemplateRef>> out;
    // One pass puts each template into exactly one list, which keeps the order of the input in
    // both.
    for (const TemplateRef& ref : templates) (ref.kind == kind ? out.first : out.second).push_back(ref);
    return out;
}

platform::MenuModel tray_menu_model(const TrayMenuInputs& in) {
    const Settings& settings = in.settings;
    // Both environment marks come from this one value, so exactly one of them is set.
    const bool staging = settings.environment == Environment::Staging;

    // The twelve entries that are always there.
    MenuModel menu{
        item("open", fmt::format("Open TAVO\t{}", hotkey_label(settings.hotkeys.open))),
        item("new-visit", "New visit"),
        item("paste", fmt::format("Paste latest note\t{}", hotkey_label(settings.hotkeys.paste))),
        separator(),
        check(std::string(section_mode_item), "Section mode (S, O, A, P one at a time)", settings.sectionMode),
        item("clear-note", "Forget note now"),
        separator(),
        submenu("", "Environment",
                {check(std::string(env_production_item), fmt::format("Production ({})", in.production_host), !staging),
                 check(std::string(env_staging_item), fmt::format("Staging, for testing ({})", in.staging_host),
                       staging)}),
        item("settings", "Settings…"),
        submenu("", "Help",
                {item("diag-copy", "Copy diagnostics for TAVO support"), item("diag-folder", "Open log folder")}),
        separator(),
        item("quit", "Quit TAVO Desktop"),
    };

    // The place is counted from the end, just before "quit". In the plain menu of twelve that is
    // index 11: the fixed separator at 10 stays above the restart item, and the new one parts it
    // from "quit".
    if (in.update_version)
        insert_at(menu, menu.size() - 1,
                  {item("update-restart", fmt::format("Restart to update to {}", *in.update_version)), separator()});
    // Both blocks go in after `paste`; the dictation block goes in last, so it ends up above.
    if (settings.emr.enabled) insert_at(menu, 3, emr_block(in));
    // The lone separator goes in after the block and so lands above it. With EMR on as well, the
    // order is paste, separator, seven dictation entries, five EMR entries, then the separator
    // that was at index 3.
    if (in.account.enabled) {
        insert_at(menu, 3, dictation_block(in));
        insert_at(menu, 3, {separator()});
    }
    // This has to be the last insertion: its three entries move "paste" from index 2 to 5, and a
    // block inserted at 3 after that would land above "open".
    if (in.notice_title)
        insert_at(menu, 0,
                  {item("hotkeys-taken", fmt::format("⚠ {}", *in.notice_title), false),
                   item("hotkeys-retry", "Retry hotkeys"), separator()});
    return menu;
}

}  // namespace tavo
