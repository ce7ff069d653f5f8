/*
 * Runs the Qt main loop, queues work onto it and keeps the web views by label. A quit signal and a
 * caller's quit take the same path: quit posts the exit, and run_event_loop returns its status.
 * The QApplication must exist before a QtFramework is built, since the constructor already sets up
 * a socket notifier.
 */
#include "platform/qt/qt_framework.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <QUrl>

#include <cstdlib>

#include "build_values.h"
#include "platform/qt/qt_window_attributes.h"
#include "platform/xdg_folders.h"

namespace platform::qt {
namespace {

// Read end, then write end; at file scope because a signal handler is given no object to reach
// them through.
int signal_pipe[2] = {-1, -1};

void on_quit_signal(int) {
    char byte = 0;
    (void)!::write(signal_pipe[1], &byte, 1);
}

}  // namespace

QtFramework::QtFramework() { install_quit_signals(); }

QtFramework::~QtFramework() = default;

// SIGTERM (a logout) and SIGINT end the event loop with status 0, through a self-pipe so
// the handler itself does nothing unsafe.
void QtFramework::install_quit_signals() {
    // Without a pipe both signals keep their earlier action. The read end must not block, or the
    // draining loop below would hang once the pipe is empty.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal_notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    connect(signal_notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drained until empty, or leftover bytes would wake the notifier again.
        while (::read(signal_pipe[0], buffer, sizeof buffer) > 0) {
        }
        quit(0);
    });
}

bool QtFramework::is_main_thread() const { return QThread::currentThread() == qApp->thread(); }

bool QtFramework::post(std::function<void()> work) {
    if (!qApp || QCoreApplication::closingDown()) return false;
    return QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

int QtFramework::run_event_loop() { return QApplication::exec(); }

void QtFramework::quit(int status) {
    // Queued even on the main thread: a direct exit before the loop runs would have no effect,
    // while a queued one waits for it.
    post([status] { QCoreApplication::exit(status); });
}

std::expected<void, std::string> QtFramework::create_window(const WindowSpec& spec) {
    if (window_exists(spec.label)) return std::unexpected("a window with label `" + spec.label + "` already exists");
    auto* view = new QWebEngineView();
    // Closing only hides the view, so its label stays taken.
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    prepare_window(*view, spec);  // qt_window_attributes.cpp
    load_window_page(view, spec.label, QUrl(QString::fromStdString(spec.url)));
    windows_[spec.label] = view;
    realize_window(*view, spec);
    return {};
}

bool QtFramework::window_exists(const std::string& label) const {
    auto it = windows_.find(label);
    return it != windows_.end() && !it->second.isNull();
}

std::expected<std::filesystem::path, std::string> QtFramework::config_dir() const {
    return xdg_app_folder(XdgKind::Config, tavo::build::app_identifier);
}

std::expected<std::filesystem::path, std::string> QtFramework::log_dir() const {
    auto state = xdg_app_folder(XdgKind::State, tavo::build::app_identifier);
    if (!state) return state;
    return *state / "logs";
}

}  // namespace platform::qt
