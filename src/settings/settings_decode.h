#pragma once
// How the bytes of "settings.json" become text before they are read as JSON.
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

struct DecodedSettingsText {
    std::string text;                  // well-formed UTF-8
    std::optional<std::string> note;   // how the bytes became text, when not plain UTF-8
};

// Recognises a UTF-8 mark, UTF-16 with a mark and little-endian UTF-16 without one (zero
// second byte); anything else is UTF-8, decoded leniently.
DecodedSettingsText decode_settings_bytes(std::string_view bytes);

// Removes White_Space, U+FEFF and U+0000 from both ends.
std::string_view trim_settings_text(std::string_view text);

}  // namespace tavo
