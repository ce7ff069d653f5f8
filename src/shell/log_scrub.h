#pragma once
// Text filters that keep patient data (chart and card numbers, birth dates, phone numbers,
// names read from other applications) out of the log file.
#include <string>
#include <string_view>

namespace tavo {

// Every long digit run becomes one "#": a run starts at an ASCII digit that does not follow a
// letter or digit, goes on over digits and over each single "-", ".", "/" or space followed by
// a digit, and is masked when it holds six or more digits and is date-like (three groups at
// "/", "-" and space, with a "/" or "-") or holds no ".".
std::string log_scrub_digits(std::string_view text);
std::u32string log_scrub_digits(std::u32string_view text);

// A short identifier read from another application (an accessibility id, class or role
// name) as a safe token: ASCII letters, digits and "-.:_" only, at most 40 of them, digit runs
// masked; "-" when nothing is left. Not meant for whole log lines.
std::string log_scrub(std::string_view text);

}  // namespace tavo
