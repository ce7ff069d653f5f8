#pragma once
// The update channel, the update task and the restart into a downloaded update.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_get.h"
#include "shell/app.h"

namespace tavo {

struct InstallLayout;

struct UpdateEndpoint {
    std::string manifest_url;
    std::string public_key;  // Base64 text of the minisign public-key file
};

inline constexpr std::chrono::seconds update_first_delay{60};
inline constexpr std::chrono::seconds update_interval{21600};
inline constexpr std::chrono::seconds manifest_deadline{30};
inline constexpr std::chrono::seconds download_deadline{300};
inline constexpr std::size_t max_download_bytes = 512u * 1024 * 1024;
inline constexpr std::chrono::seconds new_version_answer_deadline{30};

// The update channel of this build, or nothing when it has none.
std::optional<UpdateEndpoint> update_endpoint();
// The same from given values: trimmed, trailing "/" removed; none without a key or https.
std::optional<UpdateEndpoint> update_endpoint_from(std::string_view base, std::string_view public_key);

using HttpGet = std::function<std::expected<platform::HttpResponse, std::string>(const platform::HttpRequest&)>;

// One cycle of the task: look, check, download, store and announce. Logs what happened.
enum class UpdateCycle : std::uint8_t { Held, NoAddress, SetupFailed, CheckFailed, UpToDate, DownloadFailed, Ready };
UpdateCycle run_update_cycle(const App& app, const UpdateEndpoint& endpoint, const HttpGet& http);

// Starts the update task (first cycle after 60 s, then every 6 h) on delay threads, after
// pruning versions that are no longer kept.
void run_update_loop(const App& app, UpdateEndpoint endpoint);
// For quitting: a request under way is abandoned, so the delay gate's wait stays short.
void stop_update_loop();

// Installs the downloaded update and restarts into it; main thread.
void update_restart(const App& app);

// The restart into a version already written to the install, with what it reaches outside.
struct RestartSteps {
    std::function<std::expected<int, std::string>(const std::filesystem::path& program)> start;  // a pid
    std::function<bool(std::chrono::milliseconds deadline)> answered;  // the readiness query
    std::function<void(int pid)> end;
};
// Switches `current` to `version` and starts it; when it does not answer, ends it, points
// `current` back at `old_version`, starts that and returns the error. Either way the caller
// quits afterwards.
std::expected<void, std::string> switch_and_restart(const InstallLayout& layout, const std::string& version,
                                                    const std::string& old_version, const RestartSteps& steps);

}  // namespace tavo
