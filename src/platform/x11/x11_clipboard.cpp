#include "platform/x11/x11_clipboard.h"

namespace platform::x11 {

std::expected<void, std::string> DetachedClipboard::write(const std::vector<ClipboardItem>&) {
    return std::unexpected(std::string(
        "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard"));
}

}  // namespace platform::x11
