/*
 * Keeps a per-user install up to date. A timed cycle fetches the manifest, downloads a newer
 * release, checks its signature and holds it in UpdateState, where the tray menu finds it and
 * offers the restart. update_restart takes the held update out, checks it again, writes it into
 * the install and switches the `current` link to it. If the new version does not answer in time,
 * the link goes back and the old version is started again. The cycle and the restart share the
 * pending update and the endpoint last used, each behind its own lock.
 */
#include "shell/update.h"

#include <fmt/format.h>
#include <sys/types.h>
#include <uriparser/Uri.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "assist/assist_state.h"
#include "build_values.h"
#include "dictation/call_audio.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "pages/update_key.h"
#include "platform/delays.h"
#include "platform/process_start.h"
#include "platform/single_instance.h"
#include "platform/xdg_folders.h"
#include "settings/hotkeys.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/status_line.h"
#include "shell/tray_menu.h"
#include "shell/update_install.h"
#include "shell/update_manifest.h"
#include "shell/update_signature.h"
#include "shell/version.h"

namespace tavo {
namespace {

// Both HTTP requests carry the address of this flag, which is why it lives as long as the program.
std::atomic<bool> stopping{false};

// The channel the task last used: the restart checks the download again against its key.
std::mutex endpoint_mutex;
// Stays empty until a cycle has accepted the key and the https address; before that install_update
// refuses.
std::optional<UpdateEndpoint> active_endpoint;

std::string_view trim(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\f\v";
    auto first = s.find_first_not_of(space);
    // Text of nothing but white space ends here, so the length below is always worked out from two
    // real positions.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

bool parses_as_url(const std::string& text) {
    UriUriA uri;
    const char* error = nullptr;
    bool ok = uriParseSingleUriA(&uri, text.c_str(), &error) == URI_SUCCESS;
    // Only a successful parse leaves members to free.
    if (ok) uriFreeUriMembersA(&uri);
    return ok;
}

// The install this program runs from, or why it runs from somewhere else.
std::expected<InstallLayout, std::string> this_install() {
    auto root = platform::xdg_app_folder(platform::XdgKind::Data, build::app_identifier);
    if (!root) return std::unexpected(root.error());
    std::error_code ec;
    // Linux gives the path of the running file with links already resolved, so the layout is
    // judged by where the program really lies, not by the link it was started through.
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(std::string("the program's own path cannot be read"));
    return installed_layout(program, *root);
}

void schedule_cycle(const App& app, UpdateEndpoint endpoint, std::chrono::milliseconds delay) {
    (void)platform::run_after(
        delay,
        [app, endpoint] {
            // A program outside a per-user install has nothing to put an update into.
            if (auto install = this_install(); !install) {
                diag_log(fmt::format("update: setup failed: {}", install.error()));
            } else {
                (void)run_update_cycle(app, endpoint, [app](const platform::HttpRequest& request) {
                    return app.fw().http_get(request);
                });
            }
            // The next run is planned only when this one is finished, so cycles of one loop never
            // overlap and the interval counts from the end of a cycle. It is planned after a
            // failure too, which is how a failed check gets another try.
            schedule_cycle(app, endpoint, update_interval);
        },
        "tavo-update");
}

// The first busy activity in this order gives the text: with a dictation and an assist run both
// going, the user reads about the dictation. A state that does not exist counts as idle.
std::optional<std::string> busy_refusal(const App& app) {
    if (auto* ptt = try_state<PttState>(app); ptt && ptt->key_session.lock()->status != KeySessionStatus::Idle)
        return "Finish the dictation first";
    if (auto* visit = try_state<VisitState>(app); visit && visit->recording.lock()->status != VisitStatus::Idle)
        return "Finish the visit recording first";
    // A restart in the middle of a fill would leave the EMR's fields half filled.
    if (auto* shell = try_state<AppState>(app); shell && shell->paste_busy.load()) return "Finish the note paste first";
    if (auto* emr = try_state<EmrState>(app); emr && emr->busy.load()) return "Finish Send to EMR first";
    if (auto* assist = try_state<AssistState>(app); assist && assist->running.load())
        return "Finish the EMR Assist run first";
    return std::nullopt;
}

// Checks the update again, writes it into the install and restarts into it. Returns only
// when nothing was changed, or after the rollback has started the old version again.
std::expected<void, std::string> install_update(const App& app, const PendingUpdate& update, bool& quit_after) {
    std::optional<UpdateEndpoint> endpoint;
    {
        std::lock_guard guard(endpoint_mutex);
        endpoint = active_endpoint;
    }
    if (!endpoint) return std::unexpected(std::string("this build has no update channel"));
    auto key = parse_update_public_key(endpoint->public_key);
    if (!key) return std::unexpected(key.error());
    // The signature is checked a second time, over the bytes as held in memory since the download,
    // right before they are written to disk.
    if (auto verified = verify_update_signature(*key, update.signature, update.installer, update.version); !verified)
        return std::unexpected(verified.error());
    auto layout = this_install();
    if (!layout) return std::unexpected(layout.error());
    // Read before any link moves, since this is the version a rollback returns to. If it cannot be
    // read, the restart stops with the running install untouched.
    auto old_version = linked_version(layout->current());
    if (!old_version) return std::unexpected(old_version.error());
    // This writes the new version, but `current` still points at the old one, so a failure up to
    // here leaves the program running as before.
    if (auto written = install_version(*layout, update.version, update.installer); !written)
        return std::unexpected(written.error());

    // Clean-up before the new program starts: it must find the instance lock free and the
    // hotkeys ungrabbed.
    platform::release_instance();
    release_all_hotkeys(app);
    stop_call_audio(app);
    // From here on the instance lock and the hotkeys are given up, so this process has to end
    // whether the new version starts or the old one is started again.
    quit_after = true;

    std::string identifier(build::app_identifier);
    auto folder = platform::instance_folder(identifier);
    // Starting, asking and ending are passed in as functions, which leaves switch_and_restart with
    // just the links and the order of steps.
    RestartSteps steps{
        [](const std::filesystem::path& program) -> std::expected<int, std::string> {
            auto pid = platform::start_detached(program, {});
            if (!pid) return std::unexpected(pid.error());
            return static_cast<int>(*pid);
        },
        [folder, identifier](std::chrono::milliseconds deadline) {
            // Without an instance folder there is nobody to ask, and the new version counts as not
            // answering, which leads to the rollback.
            if (!folder) return false;
            auto until = std::chrono::steady_clock::now() + deadline;
            // The deadline is looked at only between queries, so an answer to a query begun just
            // before it still counts.
            while (std::chrono::steady_clock::now() < until) {
                if (platform::query_instance_ready(*folder, identifier, std::chrono::seconds(1))) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        },
        [](int pid) { platform::end_process(static_cast<pid_t>(pid)); },
    };
    return switch_and_restart(*layout, update.version, *old_version, steps);
}

}  // namespace

std::optional<UpdateEndpoint> update_endpoint_from(std::string_view base, std::string_view public_key) {
    std::string_view trimmed = trim(base);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::string_view key = trim(public_key);
    // The trailing slashes are gone by now, so a base that is only the scheme has shrunk to
    // "https:" and is refused here. A base ending in "/app//" goes on and gives
    // "/app/latest.json".
    if (key.empty() || !trimmed.starts_with("https://")) return std::nullopt;
    return UpdateEndpoint{std::string(trimmed) + "/latest.json", std::string(key)};
}

std::optional<UpdateEndpoint> update_endpoint() {
    return update_endpoint_from(build::update_base, build::update_public_key);
}

UpdateCycle run_update_cycle(const App& app, const UpdateEndpoint& endpoint, const HttpGet& http) {
    auto& update_state = state<UpdateState>(app);
    // A held update stays until update_restart takes it; meanwhile no request is made, not even
    // for a newer release.
    if (update_state.pending.lock()->has_value()) return UpdateCycle::Held;
    if (!parses_as_url(endpoint.manifest_url)) return UpdateCycle::NoAddress;

    auto key = parse_update_public_key(endpoint.public_key);
    if (!key) {
        diag_log(fmt::format("update: setup failed: {}", key.error()));
        return UpdateCycle::SetupFailed;
    }
    // Tested here as well as in update_endpoint_from, because a caller may pass an endpoint made
    // some other way.
    if (!endpoint.manifest_url.starts_with("https://")) {
        diag_log("update: setup failed: the update address is not https");
        return UpdateCycle::SetupFailed;
    }
    {
        std::lock_guard guard(endpoint_mutex);
        active_endpoint = endpoint;
    }

    platform::HttpRequest manifest_request{endpoint.manifest_url, "application/json", max_manifest_bytes,
                                           manifest_deadline, &stopping};
    auto manifest = http(manifest_request);
    // An answer outside 200 to 299, such as 404, becomes an error here, so its body is never read
    // as a manifest.
    if (manifest && (manifest->status < 200 || manifest->status > 299))
        manifest = std::unexpected(fmt::format("Manifest request failed with status: {}", manifest->status));
    // There are three outcomes: an error, no offer when the manifest holds nothing for this
    // version, or an offer to download.
    std::expected<std::optional<UpdateOffer>, std::string> offer =
        manifest ? read_update_manifest(manifest->body, app_version())
                 : std::expected<std::optional<UpdateOffer>, std::string>(std::unexpect, manifest.error());
    if (!offer) {
        diag_log(fmt::format("update: check failed: {}", offer.error()));
        return UpdateCycle::CheckFailed;
    }
    if (!offer->has_value()) {
        diag_log("update: up to date");
        return UpdateCycle::UpToDate;
    }

    const UpdateOffer& release = **offer;
    diag_log(fmt::format("update: {} available, downloading", release.version));
    platform::HttpRequest download_request{release.url, "application/octet-stream", max_download_bytes,
                                           download_deadline, &stopping};
    auto download = http(download_request);
    if (download && (download->status < 200 || download->status > 299))
        download = std::unexpected(fmt::format("Download request failed with status: {}", download->status));
    std::vector<std::uint8_t> bytes;
    std::expected<void, std::string> checked;
    if (download) {
        bytes.assign(download->body.begin(), download->body.end());
        // The version goes into the check together with the bytes, so a signature made for another
        // version does not pass.
        checked = verify_update_signature(*key, release.signature, bytes, release.version);
    } else {
        checked = std::unexpected(download.error());
    }
    if (!checked) {
        diag_log(fmt::format("update: download failed: {}", checked.error()));
        return UpdateCycle::DownloadFailed;
    }

    {
        // The block frees the lock before refresh_tray_menu, which reads the pending version under
        // the same lock. The update must be stored by then, or the new menu would lack the restart
        // item.
        auto pending = update_state.pending.lock();
        *pending = PendingUpdate{release.version, std::move(bytes), release.signature};
    }
    diag_log(fmt::format("update: {} ready", release.version));
    refresh_tray_menu(app);
    set_status(app, fmt::format("Update {} ready", release.version), true);
    return UpdateCycle::Ready;
}

void run_update_loop(const App& app, UpdateEndpoint endpoint) {
    // Cleared so that a loop can be started again after stop_update_loop.
    stopping = false;
    // Old versions are removed before the first cycle is planned, and the running version is
    // passed along. Outside a per-user install nothing is pruned.
    if (auto install = this_install()) prune_versions(*install, app_version());
    schedule_cycle(app, std::move(endpoint), update_first_delay);
}

void stop_update_loop() { stopping = true; }

std::expected<void, std::string> switch_and_restart(const InstallLayout& layout, const std::string& version,
                                                    const std::string& old_version, const RestartSteps& steps) {
    // If the link cannot be moved, nothing has been started and `current` needs no way back. Going
    // from 1.4 to 1.5, `current` becomes 1.5 and `previous` 1.4; without an answer the 1.5 process
    // is ended, `current` returns to 1.4 and that version is started.
    if (auto switched = point_link(layout, layout.current(), version); !switched) return switched;
    (void)point_link(layout, layout.previous(), old_version);
    // No launch arguments: the first start's words or links would act again.
    auto pid = steps.start(layout.current_program());
    if (pid && steps.answered(new_version_answer_deadline)) return {};
    std::string why = pid ? fmt::format("version {} did not answer within {} s", version,
                                        new_version_answer_deadline.count())
                          : pid.error();
    // The silent new program is ended before the old one starts, so the two do not compete for the
    // instance lock and the hotkeys.
    if (pid) steps.end(*pid);
    // A failure on the way back is added to the first reason instead of replacing it, so the log
    // shows both.
    if (auto back = point_link(layout, layout.current(), old_version); !back)
        why += "; going back failed: " + back.error();
    if (auto old = steps.start(layout.current_program()); !old) why += "; " + old.error();
    return std::unexpected(why);
}

void update_restart(const App& app) {
    // A refusal comes before the update is taken out, so it stays pending and the menu item can be
    // chosen again later.
    if (auto refusal = busy_refusal(app)) {
        set_status(app, *refusal, true);
        return;
    }
    std::optional<PendingUpdate> update;
    {
        auto pending = state<UpdateState>(app).pending.lock();
        update = std::move(*pending);
        // Moving from an optional leaves it engaged. Without the reset the emptied update would
        // still count as pending, and every later cycle would return Held.
        pending->reset();
    }
    // A second choice of the item finds nothing pending and ends here.
    if (!update) return;
    diag_log(fmt::format("update: installing {}", update->version));
    bool quit_after = false;
    auto installed = install_update(app, *update, quit_after);
    update.reset();  // a failed install drops the bytes; the next cycle fetches them again
    if (!installed) {
        diag_log(fmt::format("update: install failed: {}", installed.error()));
        set_status(app, "Update failed, try again later", true);
        // The pending update is gone by now, so the rebuilt menu no longer offers the restart.
        refresh_tray_menu(app);
    }
    // Runs after a successful switch and also after a rollback, when another process has been
    // asked to take over. A failure before the clean-up leaves the flag false, and the program
    // carries on.
    if (quit_after) app.fw().quit(0);
}

}  // namespace tavo
