#pragma once
// The site an address bar shows.
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The lower-case host of an address ("https://user@Chart.Example.org:8443/x?y" gives
// "chart.example.org"), or "file: {name}" for a file address or a drive path; none for a
// text with blanks in it (a search), or a host that has no dot and is not "localhost".
std::optional<std::string> site_of_address(std::string_view text);

}  // namespace tavo
