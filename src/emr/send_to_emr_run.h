#pragma once
// One Send to EMR run: choose the EMR window, check it against the approved application
// (asking once), get the visit's note, locate its sections on a screenshot, check the
// patient, fill the fields, read them back, check them on a second screenshot, and report.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emr/fill_result.h"
#include "emr/locate_records.h"
#include "emr/read_back.h"
#include "emr/screenshot.h"
#include "shell/app.h"

namespace tavo {

// The window in front when the trigger came: whether it was a usable window of another
// program, and its process id.
struct SendTrigger {
    bool usable = false;
    std::uint32_t pid = 0;
};

// Texts of the run's own endings.
inline constexpr std::string_view sign_in_first_text = "Sign in to TAVO first, then send again.";
inline constexpr std::string_view no_visit_text =
    "No finished visit in TAVO from the last 12 hours. Open the visit in TAVO (or copy its note), then send again.";
inline constexpr std::string_view unexpected_visit_text = "Unexpected answer from TAVO. Nothing was read; send again.";
inline constexpr std::string_view no_note_yet_text = "This visit has no note yet. Send it when the note is ready.";
inline constexpr std::string_view internal_error_text =
    "Something went wrong inside TAVO Desktop. Check the EMR's fields before you send again.";
inline constexpr std::string_view sent_status_text = "Sent to EMR · review and sign there";
inline constexpr std::string_view stopped_status_text = "Send to EMR stopped";

// The run's whole sequence. Success means that what the clinician needs is on screen; an
// error is the text the "error" screen shows.
std::expected<void, std::string> send_to_emr_run(const App& app, std::chrono::steady_clock::time_point started,
                                                 SendTrigger trigger);

// The worker's body: the settle wait, the run, its error screen, and `busy` cleared however
// the run ends. Nothing escapes it.
void send_to_emr_thread(const App& app, SendTrigger trigger);

// What the run reaches beyond the page engine, the review window and the clipboard, for
// tests: the pictures, the fill and its read-back, the long box's scroll and the start of the
// run's thread. Empty members keep the program's own.
struct SendRunHooks {
    std::function<std::expected<EmrScreenshot, std::string>(const App&, platform::WindowId)> capture;
    std::function<std::vector<FillResult>(const App&, const EmrWindow&, std::uint32_t, std::uint32_t,
                                          const std::vector<FillTarget>&)>
        fill;
    std::function<ReadBackVerdicts(const App&, const std::vector<FillTarget>&, const std::vector<FillResult>&)>
        read_back;
    std::function<std::optional<std::string>(const App&, const EmrWindow&, std::uint32_t, std::uint32_t,
                                             const std::vector<VerifyField>&)>
        scroll;
    std::function<std::expected<void, std::string>(std::function<void()>)> spawn;
};
void set_send_run_hooks(SendRunHooks hooks);
const SendRunHooks& send_run_hooks();

}  // namespace tavo
