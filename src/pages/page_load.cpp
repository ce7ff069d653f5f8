/*
 * Takes a load report from the main window's page through its follow-up steps. page_loaded stops
 * when the report call has dealt with the load itself; otherwise after_page_report closes a visit
 * whose engine went away with the old page, ends its dictation and only then puts a new engine
 * into the page. Visit and settings are shared with other threads, so each is changed only under
 * its lock and on the record as it stands then.
 */
#include "pages/page_load.h"

#include <fmt/format.h>
#include <sodium.h>

#include <chrono>
#include <span>

#include "dictation/call_audio.h"
#include "dictation/key_session.h"
#include "dictation/visit_errors.h"
#include "dictation/visit_state.h"
#include "pages/embedded_assets.h"
#include "settings/settings_file.h"
#include "shell/app_state.h"
#include "shell/diag_log.h"
#include "shell/main_window.h"
#include "shell/page_watchdog.h"
#include "shell/web_app.h"
#include "shell/web_app_address.h"

namespace tavo {
namespace {

std::uint64_t wall_clock_ms() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::string base64(std::span<const unsigned char> bytes) {
    // The macro's length counts the terminating NUL that sodium writes: 3 input bytes ask for 5
    // characters, of which 4 are text.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

}  // namespace

void page_loaded(const App& app, std::optional<std::uint16_t> status) {
    if (report_main_page_load(app, status)) return;
    after_page_report(app);
}

void after_page_report(const App& app) {
    check_visit_lost(app);
    end_dictation_on_reload(app);
    install_page_engine(app);
    hand_over_tray_hint(app);
}

// Reads status and id under one lock, decides without it, then locks again to make the change. The
// id ties both looks to the same visit.
void check_visit_lost(const App& app) {
    auto& visit = state<VisitState>(app);
    VisitStatus status;
    std::uint64_t id;
    {
        auto recording = visit.recording.lock();
        status = recording->status;
        id = recording->id;
    }
    // A saving visit lost its engine too: left alone it would block every later start.
    if (status != VisitStatus::Starting && status != VisitStatus::Recording && status != VisitStatus::Saving) return;
    {
        auto recording = visit.recording.lock();
        // Another thread may have stopped or replaced the visit since the first look.
        if (recording->status != VisitStatus::Idle && recording->id == id) {
            if (recording->running_since) {
                const std::uint64_t now = wall_clock_ms();
                // The wall clock can be set back, and the unsigned difference would then wrap to a
                // huge value, so such a stretch adds nothing. Started at 1000 and now 4500 adds
                // 3500 ms.
                if (now > *recording->running_since) recording->elapsed_ms += now - *recording->running_since;
                recording->running_since.reset();
            }
            recording->status = VisitStatus::Idle;
        }
    }
    stop_call_audio(app);
    show_visit_error(app, "lost");
}

std::expected<void, std::string> inject_engine(const App& app) {
    std::string script(embedded::engine_bundle_text());
    return app.fw().eval_in_window(std::string(main_label), script);
}

// The address is asked of the window at this moment; a missing window, an unknown address or one
// that does not parse ends the step quietly.
void install_page_engine(const App& app) {
    if (!app.fw().window_exists(std::string(main_label))) return;
    auto current = app.fw().window_ops().current_url(std::string(main_label));
    if (!current) return;
    auto address = parse_web_address(*current);
    if (!address || !is_web_app_address(*address)) return;
    (void)inject_engine(app);
}

std::string tray_hint_script() {
    // The && guard makes the script do nothing on a page that does not define the function. Base64
    // text has no quote or backslash, so it fits the single-quoted literal unescaped.
    return fmt::format("window.__tavoDesktopTrayHint && window.__tavoDesktopTrayHint('data:image/png;base64,{}', '{}')",
                       base64(embedded::tray_picture_png()), "windows");
}

void hand_over_tray_hint(const App& app) {
    auto& shared = state<AppState>(app);
    if (shared.settings.get().trayHintShown) return;
    if (!app.fw().window_exists(std::string(main_label))) return;
    if (!app.fw().eval_in_window(std::string(main_label), tray_hint_script())) return;
    diag_log(tray_hint_log_line);
    // Set on the record as it is now, not on the copy read above: a settings change stored
    // since then is kept, in memory and in the file.
    auto current = shared.settings.lock();
    // The locked record stays in scope through the write below, so the file gets the same record
    // that memory holds.
    current->trayHintShown = true;
    (void)write_settings(*current, shared.settings_path);  // a failed write is dropped unlogged
}

}  // namespace tavo
