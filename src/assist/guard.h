#pragma once
// The guard before every action of a pass: the pass may go on, and the EMR window is still the
// same window, shown and in front.
#include <string>
#include <variant>

#include "assist/assist_session.h"

namespace tavo::assist {

namespace readiness {
struct Ready {
    bool operator==(const Ready&) const = default;
};
struct Stopped {
    bool operator==(const Stopped&) const = default;
};
struct Lost {
    std::string text;  // why the pass must end
    bool operator==(const Lost&) const = default;
};
}  // namespace readiness

using Readiness = std::variant<readiness::Ready, readiness::Stopped, readiness::Lost>;

inline constexpr std::uint64_t max_actions = 60;

// The stop flag, or Escape held.
bool stop_requested(const AssistSession& session);

Readiness wait_emr_ready(AssistSession& session);

}  // namespace tavo::assist
