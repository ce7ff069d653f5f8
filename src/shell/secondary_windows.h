#pragma once
// The windows besides the main one, each made once per process under its label: the settings
// window and the dictation guide (built on first use, then kept), and the two cards of Send
// to EMR and EMR Assist (built hidden at start-up and shown by their subsystems).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/framework.h"
#include "shell/app.h"

namespace tavo {

inline constexpr std::string_view settings_window_label = "settings";
inline constexpr std::string_view dictation_guide_label = "dictation-guide";
inline constexpr std::string_view emr_review_label = "emr-review";
inline constexpr std::string_view emr_assist_label = "emr-assist";

enum class SecondaryWindow : std::uint8_t { Settings, DictationGuide, EmrReview, EmrAssist };

// Label, embedded page, title, inner size (logical pixels) and attributes of the window.
platform::WindowSpec secondary_window_spec(SecondaryWindow window);

// Creates the window on the main thread and waits for it. Fails when a window of its label
// exists already (a second builder), or the framework cannot build it. Any thread.
std::expected<void, std::string> build_secondary_window(const App& app, SecondaryWindow window);

// Brings the settings window to the front when it exists; otherwise builds it on a thread of
// its own. Returns at once.
void open_settings_window(const App& app);

// The body of the settings builder's thread: runs build_settings_window.
void settings_window_thread(App app);

// Builds `settings` and brings it to the front, or logs "could not open Settings: {}".
void build_settings_window(const App& app);

// Builds `dictation-guide` and brings it to the front, or logs "could not open the dictation
// guide: {}"; on its own thread.
void build_dictation_guide(const App& app);

}  // namespace tavo
