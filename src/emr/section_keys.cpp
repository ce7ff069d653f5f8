/*
 * Turns a note into the keyed sections that a send works with. send_sections splits the note,
 * collects the titles and hands them to section_keys, which takes a base from section_key_base and
 * numbers the repeats. Keys and sections are matched by index alone, so both lists must keep the
 * same order and length.
 */
#include "emr/section_keys.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "emr/sections.h"

namespace tavo {

std::string section_key_base(std::string_view title, std::size_t position) {
    std::string key;
    key.reserve(title.size());
    for (char c : title) {
        if (c >= 'A' && c <= 'Z') key.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) key.push_back('-');  // one per code point
    }
    const auto first = key.find_first_not_of('-');
    // A title without an ASCII letter or digit falls back to its place, counted from 1 by
    // section_keys.
    if (first == std::string::npos) return fmt::format("s{}", position);
    key = key.substr(first, key.find_last_not_of('-') - first + 1);
    // The limit covers the base alone; a "-2" added by section_keys comes on top.
    if (key.size() > 32) key.resize(32);
    return key;
}

std::vector<std::string> section_keys(const std::vector<std::string>& titles) {
    std::unordered_map<std::string, std::size_t> counts;
    std::unordered_set<std::string> taken;
    std::vector<std::string> keys;
    keys.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string base = section_key_base(titles[i], i + 1);
        std::string key;
        // The count rises on each round, so the loop ends: "Plan 2", "Plan", "Plan" give plan-2,
        // plan, then plan-2 is taken and plan-3 follows.
        do {
            const std::size_t count = ++counts[base];
            key = count > 1 ? fmt::format("{}-{}", base, count) : base;
        } while (taken.contains(key));
        taken.insert(key);
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<SendSection> send_sections(std::string_view note_text) {
    const std::vector<NoteSection> sections = note_to_sections(note_text);
    std::vector<std::string> titles;
    titles.reserve(sections.size());
    for (const NoteSection& section : sections) titles.push_back(section.title);
    const std::vector<std::string> keys = section_keys(titles);
    std::vector<SendSection> out;
    out.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        out.push_back({keys[i], sections[i].title, markdown_headings_to_plain(sections[i].text),
                       markdown_headings_to_plain(sections[i].text_with_heading)});
    }
    return out;
}

}  // namespace tavo
