#pragma once
// A menu model as a readable outline, one entry per line: "---" for a separator, "> " before
// a submenu (its entries indented below), "[x] " or "[ ] " before a check item, " | " where
// the label's tab sets the hotkey apart, then " #id" and " (off)" for a disabled entry.
#include <string>

#include "platform/tray.h"

namespace tavo::test {

inline void outline_into(std::string& out, const platform::MenuModel& menu, int depth) {
    using Kind = platform::MenuEntry::Kind;
    for (const auto& entry : menu) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (entry.kind == Kind::Separator) {
            out += "---\n";
            continue;
        }
        if (entry.kind == Kind::Submenu) out += "> ";
        if (entry.kind == Kind::Check) out += entry.checked ? "[x] " : "[ ] ";
        for (char c : entry.label) {
            if (c == '\t')
                out += " | ";
            else
                out += c;
        }
        if (!entry.id.empty()) out += " #" + entry.id;
        if (!entry.enabled) out += " (off)";
        out += '\n';
        if (entry.kind == Kind::Submenu) outline_into(out, entry.children, depth + 1);
    }
}

inline std::string menu_outline(const platform::MenuModel& menu) {
    std::string out;
    outline_into(out, menu, 0);
    return out;
}

}  // namespace tavo::test
