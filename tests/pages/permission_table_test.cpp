#include "pages/permission_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavo {
namespace {

constexpr std::string_view production = "https://prod.tavo.test";
constexpr std::string_view staging = "https://app.tavo.test";

PermissionTable table() {
    auto manifests = permission_manifests();
    auto grants = permission_grants(production, staging);
    auto resolved = resolve_permission_table(manifests, grants);
    EXPECT_TRUE(resolved.has_value()) << resolved.error();
    return *resolved;
}

using Set = std::set<std::string>;

const Set service_commands{"assist_event", "emr_event",   "open_sign_in", "page_loaded",
                           "ptt_event",    "receive_assist_values", "receive_note"};
const Set events{"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to"};

Set join(Set a, const Set& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const Set main_local = join(service_commands, {"open_in_browser", "set_environment", "ui_log"});
const Set settings_local = join({"get_ptt_state", "get_state", "hud_action", "open_accessibility_settings", "open_tavo",
                                 "request_accessibility", "save_settings", "ui_log"},
                                events);
const Set bar_local = join({"get_ptt_state", "get_state", "hud_action", "open_accessibility_settings",
                            "request_accessibility", "save_settings", "ui_log"},
                           events);
const Set review_local = join({"emr_action", "get_emr_state", "ui_log"}, events);
const Set assist_local = join({"assist_action", "get_assist_state", "ui_log"}, events);

constexpr std::string_view local_status = "tavo-page://local/status.html?env=production&target=x&reason=load";
constexpr std::string_view local_page = "tavo-page://local/index.html";

// What each caller may call, read from the caller side of the table.
struct CallerCase {
    std::string name;
    std::string label;
    std::string address;
    Set allowed;
};

const std::vector<CallerCase> caller_cases = {
    {"status page in main", "main", std::string(local_status), main_local},
    {"production page in main", "main", "https://prod.tavo.test/visits/12?tab=note#top", service_commands},
    {"staging page in main", "main", "https://app.tavo.test/", service_commands},
    {"default port written out", "main", "https://prod.tavo.test:443/login", service_commands},
    {"upper-case host", "main", "https://PROD.tavo.test/", service_commands},
    {"look-alike host", "main", "https://prod.tavo.test.evil.example/", {}},
    {"look-alike prefix", "main", "https://xprod.tavo.test/", {}},
    {"other service host", "main", "https://api.tavo.test/", {}},
    {"another port", "main", "https://prod.tavo.test:8443/", {}},
    {"userinfo naming our host", "main", "https://prod.tavo.test@evil.example/", {}},
    {"plain http", "main", "http://prod.tavo.test/", {}},
    {"host with trailing dot", "main", "https://prod.tavo.test./", {}},
    {"blank page", "main", "about:blank", {}},
    {"data page", "main", "data:text/html,hi", {}},
    {"no address", "main", "", {}},
    {"local scheme, other host", "main", "tavo-page://evil/status.html", {}},
    {"local scheme, longer host", "main", "tavo-page://local.evil/status.html", {}},
    {"local scheme with port", "main", "tavo-page://local:8080/status.html", {}},
    {"local scheme with userinfo", "main", "tavo-page://user@local/status.html", {}},
    {"settings page", "settings", std::string(local_page), settings_local},
    {"dictation guide", "dictation-guide", "tavo-page://local/dictation.html", bar_local},
    {"dictation bar", "ptt-hud", "tavo-page://local/hud.html", bar_local},
    {"review card", "emr-review", "tavo-page://local/emr.html", review_local},
    {"assist card", "emr-assist", "tavo-page://local/assist.html", assist_local},
    {"service page in settings", "settings", "https://prod.tavo.test/", {}},
    {"service page in the bar", "ptt-hud", "https://app.tavo.test/", {}},
    {"service page in the review card", "emr-review", "https://prod.tavo.test/", {}},
    {"unknown window", "popup", std::string(local_page), {}},
    {"label in other case", "Main", std::string(local_status), {}},
    {"label with suffix", "main-2", std::string(local_status), {}},
    {"no label", "", std::string(local_status), {}},
};

std::vector<std::string> every_key() {
    std::vector<std::string> keys;
    for (auto command : app_command_names) keys.emplace_back(command);
    keys.insert(keys.end(), events.begin(), events.end());
    return keys;
}

const std::vector<std::string> unknown_commands = {
    "not_a_command", "RECEIVE_NOTE", "receive_note ", "plugin:event|listen2", "plugin:window|close",
    "plugin:opener|open_url", "plugin:updater|check", "",
};

TEST(PermissionTable, EveryCommandForEveryCaller) {
    auto resolved = table();
    for (const auto& row : caller_cases) {
        SCOPED_TRACE(row.name);
        auto commands = every_key();
        commands.insert(commands.end(), unknown_commands.begin(), unknown_commands.end());
        for (const auto& command : commands) {
            SCOPED_TRACE(command);
            auto result = check_permission(resolved, command, {row.label, row.address});
            if (row.allowed.contains(command)) {
                EXPECT_TRUE(result.has_value());
            } else {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(), "Command " + command + " not allowed by ACL");
            }
        }
    }
}

// The resolved map as it is written down, key by key: each rule as origin and windows.
TEST(PermissionTable, ResolvedMapHasItsRulesInOrder) {
    const std::string local = "local";
    const std::string prod = std::string(production) + "/*";
    const std::string stag = std::string(staging) + "/*";
    using Rules = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const Rules bar_and_settings = {{local, {"dictation-guide", "ptt-hud"}}, {local, {"settings"}}};
    const Rules main_everywhere = {{local, {"main"}}, {prod, {"main"}}, {stag, {"main"}}};
    const Rules event_rules = {
        {local, {"dictation-guide", "ptt-hud"}}, {local, {"emr-assist"}}, {local, {"emr-review"}}, {local, {"settings"}}};
    const std::map<std::string, Rules> expected = {
        {"assist_action", {{local, {"emr-assist"}}}},
        {"assist_event", main_everywhere},
        {"emr_action", {{local, {"emr-review"}}}},
        {"emr_event", main_everywhere},
        {"get_assist_state", {{local, {"emr-assist"}}}},
        {"get_emr_state", {{local, {"emr-review"}}}},
        {"get_ptt_state", bar_and_settings},
        {"get_state", bar_and_settings},
        {"hud_action", bar_and_settings},
        {"open_accessibility_settings", bar_and_settings},
        {"open_in_browser", {{local, {"main"}}}},
        {"open_tavo", {{local, {"settings"}}}},
        {"open_sign_in", main_everywhere},
        {"page_loaded", main_everywhere},
        {"plugin:event|emit", event_rules},
        {"plugin:event|emit_to", event_rules},
        {"plugin:event|listen", event_rules},
        {"plugin:event|unlisten", event_rules},
        {"ptt_event", main_everywhere},
        {"receive_assist_values", main_everywhere},
        {"receive_note", main_everywhere},
        {"request_accessibility", bar_and_settings},
        {"save_settings", bar_and_settings},
        {"set_environment", {{local, {"main"}}}},
        {"ui_log",
         {{local, {"dictation-guide", "ptt-hud"}},
          {local, {"emr-assist"}},
          {local, {"emr-review"}},
          {local, {"main"}},
          {local, {"settings"}}}},
    };
    auto resolved = table();
    EXPECT_TRUE(resolved.denied.empty());
    std::map<std::string, Rules> actual;
    for (const auto& [key, rules] : resolved.allowed) {
        for (const auto& rule : rules) {
            EXPECT_TRUE(rule.webviews.empty());
            actual[key].push_back({rule.origin.local ? local : rule.origin.pattern->text, rule.windows});
        }
    }
    EXPECT_EQ(actual, expected);
}

TEST(PermissionTable, ApplicationManifestHasAnAllowAndADenyPerCommand) {
    auto manifests = permission_manifests();
    ASSERT_FALSE(manifests.empty());
    const auto& app = manifests.front();
    EXPECT_EQ(app.name, "__app-acl__");
    ASSERT_EQ(app.permissions.size(), 42u);
    std::set<std::string> identifiers;
    for (const auto& permission : app.permissions) {
        identifiers.insert(permission.identifier);
        EXPECT_EQ(permission.allow.size() + permission.deny.size(), 1u) << permission.identifier;
    }
    EXPECT_TRUE(identifiers.contains("allow-receive-note"));
    EXPECT_TRUE(identifiers.contains("deny-open-accessibility-settings"));
    EXPECT_EQ(identifiers.size(), 42u);
}

// Grants are data of the build; one that names what does not exist must stop the build.
TEST(PermissionTable, GrantsThatDoNotResolveAreErrors) {
    struct Case {
        std::string name;
        Grant grant;
        std::string error_part;
    };
    const std::vector<Case> cases = {
        {"unknown permission", {{"main"}, {"local"}, {"allow-format-disk"}}, "unknown permission \"allow-format-disk\""},
        {"event permission without its prefix", {{"main"}, {"local"}, {"allow-listen"}}, "unknown permission"},
        {"pattern with a group", {{"main"}, {"https://prod.tavo.test/(.*)"}, {"allow-ui-log"}}, "unsupported pattern"},
        {"pattern without a path", {{"main"}, {"https://prod.tavo.test"}, {"allow-ui-log"}}, "no path"},
        {"pattern with upper-case host", {{"main"}, {"https://Prod.tavo.test/*"}, {"allow-ui-log"}}, "host"},
        {"pattern port not digits", {{"main"}, {"https://prod.tavo.test:x/*"}, {"allow-ui-log"}}, "port"},
        {"no window", {{}, {"local"}, {"allow-ui-log"}}, "no window"},
    };
    auto manifests = permission_manifests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Grant> grants{c.grant};
        auto resolved = resolve_permission_table(manifests, grants);
        ASSERT_FALSE(resolved.has_value());
        EXPECT_NE(resolved.error().find(c.error_part), std::string::npos) << resolved.error();
    }
}

TEST(PermissionTable, PatternWithPortMatchesOnlyThatPort) {
    auto manifests = permission_manifests();
    std::vector<Grant> grants{{{"main"}, {"https://prod.tavo.test:8443/app/*"}, {"allow-ui-log"}}};
    auto resolved = resolve_permission_table(manifests, grants);
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_TRUE(check_permission(*resolved, "ui_log", {"main", "https://prod.tavo.test:8443/app/x"}));
    EXPECT_FALSE(check_permission(*resolved, "ui_log", {"main", "https://prod.tavo.test/app/x"}));
    EXPECT_FALSE(check_permission(*resolved, "ui_log", {"main", "https://prod.tavo.test:8443/other"}));
}

TEST(PermissionTable, WindowGlobs) {
    struct Case {
        std::string pattern, label;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"main", "main", true}, {"main", "mainx", false}, {"main", "", false}, {"emr-*", "emr-review", true},
        {"emr-*", "emr", false}, {"ptt-h?d", "ptt-hud", true}, {"*", "", true}, {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glob_matches(c.pattern, c.label), c.matches) << c.pattern << " / " << c.label;
    }
}

}  // namespace
}  // namespace tavo
