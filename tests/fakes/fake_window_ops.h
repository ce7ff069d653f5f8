#pragma once
// Window operations of the fake framework: windows are the framework's recorded specs, the
// browser options and permission handlers are kept so a test can play the web view's hooks
// in, and every operation is logged as "<operation> <label>".
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_ops.h"

namespace fakes {

class FakeFramework;

class FakeWindowOps : public platform::WindowOps {
public:
    explicit FakeWindowOps(FakeFramework& fw) : fw_(fw) {}

    std::expected<void, std::string> create_browser_window(const platform::WindowSpec& spec,
                                                           platform::BrowserOptions options) override;
    std::expected<void, std::string> set_permission_handler(const std::string& label,
                                                            platform::PermissionHandler handler) override;
    std::expected<void, std::string> navigate(const std::string& label, const std::string& url) override;
    std::expected<std::string, std::string> current_url(const std::string& label) override;
    std::expected<void, std::string> set_title(const std::string& label, const std::string& title) override;
    std::expected<void, std::string> unminimize(const std::string& label) override;
    std::expected<void, std::string> show(const std::string& label) override;
    std::expected<void, std::string> focus(const std::string& label) override;
    std::expected<void, std::string> destroy(const std::string& label) override;
    std::expected<std::filesystem::path, std::string> downloads_dir() override;

    // What happened, in order: "create main", "navigate main <url>", "title main <text>",
    // "unminimize main", "show main", "focus main", "destroy main", "permission-handler main".
    std::vector<std::string> log() const;
    // The options a browser window was built with (hooks included).
    std::optional<platform::BrowserOptions> options(const std::string& label) const;
    std::optional<platform::PermissionHandler> permission_handler(const std::string& label) const;
    std::string title(const std::string& label) const;
    // Operations called off the main thread (each is a fault of the caller).
    int calls_off_main() const;

    // Failures to play: the next `create_failures` builds fail with `create_error`; with
    // `leave_window_on_failure` a failed build still leaves its window behind.
    int create_failures = 0;
    std::string create_error = "the web view could not start";
    bool leave_window_on_failure = false;
    std::optional<std::string> permission_handler_error;
    std::optional<std::string> navigate_error;
    std::optional<std::string> current_url_error;
    // An error stands for a Downloads folder that cannot be resolved.
    std::expected<std::filesystem::path, std::string> downloads = std::unexpected(std::string("no Downloads folder"));

private:
    void note(std::string entry);
    std::expected<void, std::string> known(const std::string& label) const;

    FakeFramework& fw_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::map<std::string, platform::BrowserOptions> options_;
    std::map<std::string, platform::PermissionHandler> permission_handlers_;
    std::map<std::string, std::string> urls_;
    std::map<std::string, std::string> titles_;
    int off_main_ = 0;
};

}  // namespace fakes
