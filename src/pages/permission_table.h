#pragma once
// The permission table: which window, and which page in it, may call which command. Every
// call from a page is checked against it before any handler runs. Built once with the
// application context from the grants below and never changed.
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/url_pattern.h"

namespace tavo {

// The labels of the program's windows, the only ones any rule names.
inline constexpr std::string_view window_labels[] = {"main", "settings", "dictation-guide",
                                                     "ptt-hud", "emr-review", "emr-assist"};

// The 21 app commands that the pages call.
inline constexpr std::string_view app_command_names[] = {
    "ui_log", "get_state", "open_tavo", "ptt_event", "emr_event", "hud_action", "emr_action",
    "page_loaded", "receive_note", "open_sign_in", "assist_event", "save_settings", "get_ptt_state",
    "get_emr_state", "assist_action", "set_environment", "open_in_browser", "get_assist_state",
    "request_accessibility", "receive_assist_values", "open_accessibility_settings"};

// The event commands of the page side: subscribe, unsubscribe and send events to pages.
inline constexpr std::string_view event_listen = "plugin:event|listen";
inline constexpr std::string_view event_unlisten = "plugin:event|unlisten";
inline constexpr std::string_view event_emit = "plugin:event|emit";
inline constexpr std::string_view event_emit_to = "plugin:event|emit_to";

// A permission of a manifest: the commands it allows or denies.
struct Permission {
    std::string identifier;  // "allow-receive-note"
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// A set of permissions; a grant names one as "<prefix><identifier>".
struct PermissionManifest {
    std::string name;    // "__app-acl__", "core:event"
    std::string prefix;  // "" for the application's own, "core:event:" for the event commands
    std::vector<Permission> permissions;
};

// Windows, origins ("local" or an address pattern) and the permissions given to them.
struct Grant {
    std::vector<std::string> windows;
    std::vector<std::string> origins;
    std::vector<std::string> permissions;
};

struct RuleOrigin {
    bool local = true;
    std::optional<UrlPattern> pattern;  // remote rules only
};

struct PermissionRule {
    RuleOrigin origin;
    std::vector<std::string> windows;   // glob patterns, sorted
    std::vector<std::string> webviews;  // glob patterns; empty in every rule of this program
};

struct PermissionTable {
    std::map<std::string, std::vector<PermissionRule>> allowed;
    std::map<std::string, std::vector<PermissionRule>> denied;
};

// The application's manifest (an allow and a deny permission for each app command) and
// the event commands' manifest.
std::vector<PermissionManifest> permission_manifests();

// The program's six grants, with the two web-app origins ("https://" + host).
std::vector<Grant> permission_grants(std::string_view production_origin, std::string_view staging_origin);

// Resolves the grants into the allowed-commands map: each command of each permission gets
// one rule per origin of its grant, with the grant's windows. A permission or pattern that
// does not resolve is an error of the build.
std::expected<PermissionTable, std::string> resolve_permission_table(std::span<const PermissionManifest> manifests,
                                                                     std::span<const Grant> grants);

// Who is calling: the window's label and the address of the document that sent the call.
struct Caller {
    std::string label;
    std::string address;
};

// Allowed, or the refusal text "Command {key} not allowed by ACL".
std::expected<void, std::string> check_permission(const PermissionTable& table, std::string_view command,
                                                  const Caller& caller);

}  // namespace tavo
