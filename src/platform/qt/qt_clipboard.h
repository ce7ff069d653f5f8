#pragma once
// The clipboard through QClipboard, on the main thread. Our own web view writes there too,
// and a read of our own contents never leaves the process; a second X connection reading the
// selection while the main thread waits would never be answered.
#include <QMetaObject>

#include "platform/clipboard.h"

class QMimeData;

namespace platform::qt {

class QtClipboard final : public Clipboard {
public:
    // After the application object exists, on the main thread.
    QtClipboard();
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;
    ~QtClipboard() override;

    std::optional<std::string> text() override;
    std::vector<std::string> formats() override;
    std::optional<std::string> data(const std::string& mime) override;
    std::expected<void, std::string> write(const std::vector<ClipboardItem>& items) override;
    void clear() override;
    std::uint64_t change_count() override;

private:
    QMetaObject::Connection changed_;
    std::uint64_t changes_ = 0;
    bool writing_ = false;
    // Set while the clipboard holds what we wrote last; ownership lost since counts as a change
    // even before Qt has reported it.
    const QMimeData* ours_ = nullptr;
};

}  // namespace platform::qt
