#pragma once
// Dictated text into the application the clinician was working in: the finished report, a
// spoken macro and its undo, the words as said in place of a Smart report, a confirmed
// selection rewrite; and the last report opened in TAVO. Each runs on a worker thread of its
// own and ends with a card on the dictation bar. No log line carries any of the texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tavo {

struct ReportDelivery {
    std::string report;
    bool updated = false;  // the dictation continued the previous report: copied, never pasted
    std::optional<std::string> guard_message;
    std::uint64_t verify_count = 0;
    // The words as said and what Smart changed, for the word-for-word exchange.
    std::optional<std::pair<std::string, std::string>> original_cleanup;
};

void deliver_report(const App& app, const ReportDelivery& delivery);
void deliver_macro(const App& app, const std::string& name, const std::string& text);
void undo_macro(const App& app);
void use_original(const App& app);
void replace_selection(const App& app);
void open_report_in_tavo(const App& app, const std::optional<nlohmann::json>& guard);

// The bar actions that start these: openReport, undoMacro, useOriginal, editReplace and
// editCancel (which drops the waiting rewrite). False for any other action. Main thread.
bool delivery_bar_action(const App& app, const std::string& action);

// Starts one of the above on a thread of its own (the bar actions and the result handling
// must not wait for the clipboard or keys).
void start_delivery(const char* name, std::function<void()> work);

}  // namespace tavo
