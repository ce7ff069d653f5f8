#pragma once
// The system clipboard as a capability of the Desktop port. Every call belongs on the main
// thread: our own web view may own the clipboard, and only the main thread can serve it while
// another application asks for the contents. Workers post there and wait with a deadline.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One type of clipboard content: a MIME type and its bytes ("text/plain" holds UTF-8).
struct ClipboardItem {
    std::string mime;
    std::string data;
    bool operator==(const ClipboardItem&) const = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The plain text on the clipboard as UTF-8; none when it holds no text.
    virtual std::optional<std::string> text() = 0;
    // The MIME types the clipboard offers now.
    virtual std::vector<std::string> formats() = 0;
    // The bytes of one type; none when it is not offered.
    virtual std::optional<std::string> data(const std::string& mime) = 0;
    // Replaces the contents with `items`, served by this process until another one takes the
    // clipboard. The error is the clipboard component's own sentence.
    virtual std::expected<void, std::string> write(const std::vector<ClipboardItem>& items) = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
    // Grows with every change of the contents, ours included: two equal readings mean that
    // nothing wrote in between.
    virtual std::uint64_t change_count() = 0;
};

}  // namespace platform
