#pragma once
// The file copy of a log line: what support staff may read. Window titles, addresses past
// their host, e-mail addresses, quoted texts and long numbers are taken out, control
// characters are escaped so one call stays one line, and the text is cut to 400 characters.
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::size_t log_text_limit = 400;  // code points

std::string redact_log_text(std::string_view text);

}  // namespace tavo
