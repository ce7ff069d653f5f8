#include "fakes/fake_window_ops.h"

#include "fakes/fake_framework.h"

namespace fakes {

void FakeWindowOps::note(std::string entry) {
    std::lock_guard lock(mutex_);
    if (!fw_.is_main_thread()) ++off_main_;
    log_.push_back(std::move(entry));
}

std::expected<void, std::string> FakeWindowOps::known(const std::string& label) const {
    if (!fw_.window_exists(label)) return std::unexpected("no window `" + label + "`");
    return {};
}

std::expected<void, std::string> FakeWindowOps::create_browser_window(const platform::WindowSpec& spec,
                                                                      platform::BrowserOptions options) {
    note("create " + spec.label);
    bool fail = false;
    {
        std::lock_guard lock(mutex_);
        if (create_failures > 0) {
            --create_failures;
            fail = true;
        }
    }
    if (fail && !leave_window_on_failure) return std::unexpected(create_error);
    auto created = fw_.create_window(spec);
    if (!created) return created;
    {
        std::lock_guard lock(mutex_);
        options_[spec.label] = std::move(options);
        urls_[spec.label] = spec.url;
        titles_[spec.label] = spec.title;
    }
    if (fail) return std::unexpected(create_error);
    return {};
}

std::expected<void, std::string> FakeWindowOps::set_permission_handler(const std::string& label,
                                                                       platform::PermissionHandler handler) {
    note("permission-handler " + label);
    if (auto ok = known(label); !ok) return ok;
    std::lock_guard lock(mutex_);
    if (permission_handler_error) return std::unexpected(*permission_handler_error);
    permission_handlers_[label] = std::move(handler);
    return {};
}

std::expected<void, std::string> FakeWindowOps::navigate(const std::string& label, const std::string& url) {
    note("navigate " + label + " " + url);
    if (auto ok = known(label); !ok) return ok;
    std::lock_guard lock(mutex_);
    if (navigate_error) return std::unexpected(*navigate_error);
    urls_[label] = url;
    return {};
}

std::expected<std::string, std::string> FakeWindowOps::current_url(const std::string& label) {
    if (auto ok = known(label); !ok) return std::unexpected(ok.error());
    std::lock_guard lock(mutex_);
    if (!fw_.is_main_thread()) ++off_main_;
    if (current_url_error) return std::unexpected(*current_url_error);
    return urls_[label];
}

std::expected<void, std::string> FakeWindowOps::set_title(const std::string& label, const std::string& title) {
    note("title " + label + " " + title);
    if (auto ok = known(label); !ok) return ok;
    std::lock_guard lock(mutex_);
    titles_[label] = title;
    return {};
}

std::expected<void, std::string> FakeWindowOps::unminimize(const std::string& label) {
    note("unminimize " + label);
    return known(label);
}

std::expected<void, std::string> FakeWindowOps::show(const std::string& label) {
    note("show " + label);
    return known(label);
}

std::expected<void, std::string> FakeWindowOps::focus(const std::string& label) {
    note("focus " + label);
    return known(label);
}

std::expected<void, std::string> FakeWindowOps::destroy(const std::string& label) {
    note("destroy " + label);
    if (!fw_.remove_window(label)) return std::unexpected("no window `" + label + "`");
    std::lock_guard lock(mutex_);
    options_.erase(label);
    permission_handlers_.erase(label);
    urls_.erase(label);
    titles_.erase(label);
    return {};
}

std::expected<std::filesystem::path, std::string> FakeWindowOps::downloads_dir() {
    std::lock_guard lock(mutex_);
    if (!fw_.is_main_thread()) ++off_main_;
    return downloads;
}

std::vector<std::string> FakeWindowOps::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::optional<platform::BrowserOptions> FakeWindowOps::options(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = options_.find(label);
    if (it == options_.end()) return std::nullopt;
    return it->second;
}

std::optional<platform::PermissionHandler> FakeWindowOps::permission_handler(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = permission_handlers_.find(label);
    if (it == permission_handlers_.end()) return std::nullopt;
    return it->second;
}

std::string FakeWindowOps::title(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = titles_.find(label);
    return it == titles_.end() ? std::string() : it->second;
}

int FakeWindowOps::calls_off_main() const {
    std::lock_guard lock(mutex_);
    return off_main_;
}

}  // namespace fakes
