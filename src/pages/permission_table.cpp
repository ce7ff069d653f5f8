/*
 * Builds the table of which window and page may call which command, and answers the check for a
 * single call. permission_manifests defines the named permissions, permission_grants hands them to
 * windows and origins, and resolve_permission_table joins the two into rules kept per command.
 * check_permission then only reads that table. Grants and manifests meet by identifier text alone,
 * so both sides must spell the names the same way.
 */
#include "pages/permission_table.h"

#include <algorithm>

namespace tavo {
namespace {

// Permission identifiers use hyphens where commands use underscores: "receive_note" becomes
// "receive-note".
std::string hyphenated(std::string_view command) {
    std::string name(command);
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::string allow(std::string_view command) { return "allow-" + hyphenated(command); }

constexpr std::string_view event_commands[] = {event_listen, event_unlisten, event_emit, event_emit_to};

std::vector<std::string> with_event_commands(std::vector<std::string> permissions) {
    for (auto command : event_commands) {
        // Keeps what follows the '|': "plugin:event|emit_to" becomes "core:event:allow-emit-to".
        // The prefix must equal that of the events manifest, or resolving fails with an unknown
        // permission.
        permissions.push_back("core:event:allow-" + hyphenated(command.substr(command.find('|') + 1)));
    }
    return permissions;
}

// Every identifier starts with the empty application prefix, so the colon test below is what sends
// "core:event:allow-emit" on to the events manifest, where "allow-emit" is looked up. The pointer
// refers into the manifests.
const Permission* find_permission(std::span<const PermissionManifest> manifests, std::string_view identifier) {
    for (const auto& manifest : manifests) {
        if (identifier.substr(0, manifest.prefix.size()) != manifest.prefix) continue;
        std::string_view own = identifier.substr(manifest.prefix.size());
        // The application's permissions carry no prefix; a prefixed identifier is never one of them.
        if (manifest.prefix.empty() && own.find(':') != std::string_view::npos) continue;
        for (const auto& permission : manifest.permissions) {
            if (permission.identifier == own) return &permission;
        }
    }
    return nullptr;
}

bool rule_matches(const PermissionRule& rule, const Caller& caller, bool local, const std::optional<Address>& address) {
    // Local and remote rules never stand in for each other. Past this line a remote caller is
    // matched against a remote rule, and resolve_permission_table gives every remote rule a
    // pattern, so the dereference below has a value.
    if (rule.origin.local != local) return false;
    if (!local && !(address && url_pattern_matches(*rule.origin.pattern, *address))) return false;
    return std::any_of(rule.windows.begin(), rule.windows.end(),
                       [&](const std::string& pattern) { return glob_matches(pattern, caller.label); });
}

bool any_rule_matches(const std::map<std::string, std::vector<PermissionRule>>& map, std::string_view command,
                      const Caller& caller, bool local, const std::optional<Address>& address) {
    auto it = map.find(std::string(command));
    // A command without an entry matches nothing: in the allowed map that means refusal, in the
    // denied map no objection.
    if (it == map.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const PermissionRule& rule) { return rule_matches(rule, caller, local, address); });
}

}  // namespace

std::vector<PermissionManifest> permission_manifests() {
    PermissionManifest app{"__app-acl__", "", {}};
    for (auto command : app_command_names) {
        app.permissions.push_back({allow(command), {std::string(command)}, {}});
        app.permissions.push_back({"deny-" + hyphenated(command), {}, {std::string(command)}});
    }
    PermissionManifest events{"core:event", "core:event:", {}};
    for (auto command : event_commands) {
        std::string name = hyphenated(command.substr(command.find('|') + 1));
        events.permissions.push_back({"allow-" + name, {std::string(command)}, {}});
        events.permissions.push_back({"deny-" + name, {}, {std::string(command)}});
    }
    return {app, events};
}

std::vector<Grant> permission_grants(std::string_view production_origin, std::string_view staging_origin) {
    auto allows = [](std::initializer_list<std::string_view> commands) {
        std::vector<std::string> permissions;
        for (auto command : commands) permissions.push_back(allow(command));
        return permissions;
    };
    std::string production_pattern = std::string(production_origin) + "/*";
    std::string staging_pattern = std::string(staging_origin) + "/*";
    return {
        {{"dictation-guide", "ptt-hud"},
         {"local"},
         with_event_commands(allows({"get_ptt_state", "get_state", "hud_action", "open_accessibility_settings",
                                     "request_accessibility", "save_settings", "ui_log"}))},
        {{"emr-assist"}, {"local"}, with_event_commands(allows({"assist_action", "get_assist_state", "ui_log"}))},
        {{"emr-review"}, {"local"}, with_event_commands(allows({"emr_action", "get_emr_state", "ui_log"}))},
        {{"main"}, {"local"}, allows({"open_in_browser", "set_environment", "ui_log"})},
        {{"main"},
         {"local", production_pattern, staging_pattern},
         allows({"assist_event", "emr_event", "open_sign_in", "page_loaded", "ptt_event", "receive_assist_values",
                 "receive_note"})},
        {{"settings"},
         {"local"},
         with_event_commands(allows({"get_ptt_state", "get_state", "hud_action", "open_accessibility_settings",
                                     "open_tavo", "request_accessibility", "save_settings", "ui_log"}))},
    };
}

std::expected<PermissionTable, std::string> resolve_permission_table(std::span<const PermissionManifest> manifests,
                                                                     std::span<const Grant> grants) {
    PermissionTable table;
    for (const auto& grant : grants) {
        // Origins are parsed once per grant and then combined with each of its permissions. The
        // first bad pattern, empty window list or unknown permission abandons the whole table.
        std::vector<RuleOrigin> origins;
        for (const auto& origin : grant.origins) {
            if (origin == "local") {
                origins.push_back({true, std::nullopt});
                continue;
            }
            auto pattern = parse_url_pattern(origin);
            if (!pattern) return std::unexpected(pattern.error());
            origins.push_back({false, std::move(*pattern)});
        }
        std::vector<std::string> windows = grant.windows;
        if (windows.empty()) return std::unexpected("a grant names no window");
        std::sort(windows.begin(), windows.end());
        for (const auto& identifier : grant.permissions) {
            const Permission* permission = find_permission(manifests, identifier);
            if (!permission) return std::unexpected("unknown permission \"" + identifier + "\"");
            for (const auto& origin : origins) {
                // Rules add up across grants. The "main" grant with three origins and seven
                // single-command permissions adds 21 rules, three under each command. The
                // program's own grants name allow permissions only, so they leave the denied map
                // empty.
                for (const auto& command : permission->allow) table.allowed[command].push_back({origin, windows, {}});
                for (const auto& command : permission->deny) table.denied[command].push_back({origin, windows, {}});
            }
        }
    }
    return table;
}

std::expected<void, std::string> check_permission(const PermissionTable& table, std::string_view command,
                                                  const Caller& caller) {
    bool local = is_local_page_address(caller.address);
    // An address that is neither local nor parsable stays empty, matches no remote rule and so
    // ends in refusal.
    std::optional<Address> address = local ? std::nullopt : parse_address(caller.address);
    // A call needs a matching allow rule and no matching deny rule, so a deny wins whatever order
    // the grants came in.
    if (any_rule_matches(table.allowed, command, caller, local, address) &&
        !any_rule_matches(table.denied, command, caller, local, address)) {
        return {};
    }
    return std::unexpected("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace tavo
