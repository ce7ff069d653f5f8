#pragma once
// The clipboard of a desktop made without an application object (the check mode): the
// clipboard is served by the application's main thread, so without one there is nothing to
// read and every write fails.
#include "platform/clipboard.h"

namespace platform::x11 {

class DetachedClipboard final : public Clipboard {
public:
    std::optional<std::string> text() override { return std::nullopt; }
    std::vector<std::string> formats() override { return {}; }
    std::optional<std::string> data(const std::string&) override { return std::nullopt; }
    std::expected<void, std::string> write(const std::vector<ClipboardItem>&) override;
    void clear() override {}
    std::uint64_t change_count() override { return 0; }
};

}  // namespace platform::x11
