/*
 * Turns the note's sections and the located targets into paste entries in two passes: boxes are
 * picked and sections that share one are merged, then each entry's text is built. The text has to
 * wait for the second pass because a later section can still join an entry, which changes its key
 * list and with it whether headings are kept.
 */
#include "emr/fill_plan.h"

#include <string>

#include "emr/sections.h"
#include "emr/window_rect.h"

namespace tavo {
namespace {

WindowRect as_rect(const EmrBox& box) { return {box.x, box.y, box.width, box.height}; }

// With strip_headings, a box holding one section gets the bare text; a box shared by several keeps
// the headings, which tell the sections apart. Sections that are not found are left out.
std::string target_text(const std::vector<SendSection>& sections, const FillTarget& target, bool strip_headings) {
    std::string text;
    if (strip_headings && target.keys.size() == 1) {
        if (auto section = find_send_section(sections, target.keys.front())) text = section->text;
    } else {
        for (const std::string& key : target.keys) {
            auto section = find_send_section(sections, key);
            if (!section) continue;
            if (!text.empty()) text += "\n\n";
            text += trim_note_space(section->text_with_heading);
        }
    }
    // What the field already holds stays on its own line.
    if (target.hasExistingText) text = "\n" + text;
    return text;
}

}  // namespace

std::optional<SendSection> find_send_section(const std::vector<SendSection>& sections, std::string_view key) {
    for (const SendSection& section : sections)
        if (section.key == key) return section;
    return std::nullopt;
}

std::vector<FillTarget> plan_fill(const std::vector<SendSection>& sections, const std::vector<Target>& targets,
                                  bool strip_headings) {
    std::vector<FillTarget> plan;
    for (const SendSection& section : sections) {
        const Target* chosen = nullptr;
        for (const Target& target : targets)
            if (target.key == section.key && target.action == "paste") {
                chosen = &target;
                break;
            }
        // Only the first paste target counts: a later one may be a weaker guess.
        if (!chosen || !chosen->box || !chosen->click) continue;

        // The comparison uses the box of the entry's first section, and joining does not widen it;
        // label, click point and existing-text flag stay the first section's too. Two 100x20 boxes
        // 4 pixels apart vertically overlap by 1600/2400 = 0.67 and join; 10 apart gives 1000/3000
        // = 0.33 and a separate entry.
        FillTarget* joined = nullptr;
        for (FillTarget& entry : plan)
            if (rect_overlap(as_rect(entry.box), as_rect(*chosen->box)) > 0.6) {
                joined = &entry;
                break;
            }
        if (joined) {
            joined->keys.push_back(section.key);
            continue;
        }
        plan.push_back(FillTarget{{section.key}, {}, chosen->fieldLabel, *chosen->box, *chosen->click,
                                  chosen->kind != "single_line", chosen->hasExistingText});
    }
    for (FillTarget& entry : plan) entry.text = target_text(sections, entry, strip_headings);
    return plan;
}

}  // namespace tavo
