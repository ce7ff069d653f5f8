#pragma once
// The screenshot check of the pasted fields that reading back could not judge: the "checking"
// screen, each field's description for the service, one scroll of a long box before a second
// screenshot, and the service's answer.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/fill_result.h"
#include "emr/read_back.h"
#include "shell/app.h"

namespace tavo {

// The review card's title becomes "Checking the fields…"; it is shown without taking the
// focus (the EMR must stay in front for the scroll).
void show_checking(const App& app);

// One check object per field, in order: key, label, box, snippet, ending, middle, length.
// A field whose text is blank after trimming is left out, since the service refuses a whole
// request for one blank snippet.
nlohmann::json verify_checks_json(const std::vector<VerifyField>& fields);

// When exactly one field is a long multi-line box that has the focus, scrolls it to its start
// (Ctrl+Home) and answers its first section key, for a second screenshot.
std::optional<std::string> scroll_long_box(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                           std::uint32_t shot_height, const std::vector<VerifyField>& fields);

struct VerifyItem {
    std::string key;
    bool landed = false;
    bool partial = false;
    bool partlyVisible = false;
    bool operator==(const VerifyItem&) const = default;
};

// The answer read strictly: {results: [item...]} (or a one-element array holding the list);
// an item is an object or an array of its values in order. "Unexpected answer" otherwise.
std::expected<std::vector<VerifyItem>, std::string> read_verify_result(const nlohmann::json& answer);

// The engine's "verify" request (60 s): its error passes unchanged; an answer that does not
// read gives "Unexpected answer".
std::expected<std::vector<VerifyItem>, std::string> verify_request(const App& app, nlohmann::json body);

// Codes of a screenshot verdict (partly visible is tested before partial).
enum class ScreenVerdict : std::uint8_t { Landed = 0, CutOff = 1, PartlyVisible = 2, NotSeen = 3 };
ScreenVerdict screenshot_verdict(const VerifyItem& item);

using ScreenshotVerdicts = std::map<std::string, ScreenVerdict>;
// Every item's verdict under its key (a later item for the same key wins).
ScreenshotVerdicts screenshot_verdicts(const std::vector<VerifyItem>& items);

}  // namespace tavo
