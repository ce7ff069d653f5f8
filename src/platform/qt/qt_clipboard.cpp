/*
 * Reads and writes the system clipboard through Qt and keeps a counter by which callers can notice
 * that its contents changed. Own writes and clears raise the counter directly, while Qt's change
 * signal covers the rest. The flag writing_ separates the two, and ours_ marks contents that came
 * from the last successful write.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::qt {
namespace {

QClipboard* clipboard() { return QGuiApplication::clipboard(); }

const QMimeData* contents() { return clipboard()->mimeData(QClipboard::Clipboard); }

}  // namespace

QtClipboard::QtClipboard() {
    // Our own writes are counted where they are made; every other change (another
    // application, our web view's copy) is counted here.
    changed_ = QObject::connect(clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
        // The X11 primary selection reports here too and is left out of the count.
        if (mode != QClipboard::Clipboard || writing_) return;
        ++changes_;
        ours_ = nullptr;
    });
}

QtClipboard::~QtClipboard() { QObject::disconnect(changed_); }

std::optional<std::string> QtClipboard::text() {
    const QMimeData* data = contents();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

std::vector<std::string> QtClipboard::formats() {
    std::vector<std::string> out;
    if (const QMimeData* data = contents())
        for (const QString& format : data->formats()) out.push_back(format.toStdString());
    return out;
}

std::optional<std::string> QtClipboard::data(const std::string& mime) {
    const QMimeData* data = contents();
    const QString format = QString::fromStdString(mime);
    if (!data || !data->hasFormat(format)) return std::nullopt;
    const QByteArray bytes = data->data(format);
    // The explicit length keeps zero bytes; a format present without data gives an empty string,
    // not none.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::expected<void, std::string> QtClipboard::write(const std::vector<ClipboardItem>& items) {
    auto* data = new QMimeData;  // the clipboard takes it over
    for (const auto& item : items) {
        if (item.mime == "text/plain") {
            data->setText(QString::fromStdString(item.data));
        } else if (item.mime == "text/html") {
            data->setHtml(QString::fromStdString(item.data));
        } else {
            data->setData(QString::fromStdString(item.mime),
                          QByteArray(item.data.data(), static_cast<qsizetype>(item.data.size())));
        }
    }
    // The signal can fire inside setMimeData; without the flag one write would count twice.
    writing_ = true;
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    writing_ = false;
    ++changes_;
    if (!clipboard()->ownsClipboard()) {
        ours_ = nullptr;
        return std::unexpected(std::string(
            "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard"));
    }
    // Kept as a marker only: it is tested against null and never dereferenced.
    ours_ = contents();
    return {};
}

void QtClipboard::clear() {
    writing_ = true;
    clipboard()->clear(QClipboard::Clipboard);
    writing_ = false;
    ++changes_;
    ours_ = nullptr;
}

std::uint64_t QtClipboard::change_count() {
    // Clearing the marker makes repeated calls count a loss once. If Qt's signal follows, it
    // counts again: 5 becomes 6 here, then 7. Compare counts for equality, not as a number of
    // changes.
    if (ours_ && !clipboard()->ownsClipboard()) {
        ++changes_;
        ours_ = nullptr;
    }
    return changes_;
}

}  // namespace platform::qt
