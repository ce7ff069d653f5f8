// Window attributes on X11 as openbox honours them. Qt covers some itself (Motif hints for a
// frameless window, WM_NORMAL_HINTS with min = max for a fixed size, WM_HINTS input false
// for a window that accepts no focus, _NET_WM_STATE_ABOVE for stays-on-top); the rest are
// properties of ours. The window manager takes _NET_WM_STATE and _NET_WM_DESKTOP from a
// window when it maps it and drops them when the window is unmapped, so they are written
// again before every show, while the window is still unmapped.
#include "platform/qt/qt_window_attributes.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWebEnginePage>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/qt_xcb.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace platform::qt {
namespace {

constexpr std::uint32_t all_desktops = 0xFFFFFFFF;
constexpr std::size_t wm_hints_items = 9;  // flags, input, initial state, icon…, window group
constexpr std::uint32_t wm_hint_input = 1;

struct XState {
    bool above = false;
    bool skip_taskbar = false;
    bool all_desktops = false;
    bool no_input = false;
    bool any() const { return above || skip_taskbar || all_desktops || no_input; }
};

XState x_state_of(const WindowSpec& spec) {
    return {spec.always_on_top, spec.skip_taskbar, spec.on_all_workspaces, !spec.focusable};
}

// Only on an unmapped window: a mapped one belongs to the window manager.
void write_x_state(xcb_window_t window, const XState& state) {
    xcb_connection_t* c = qt_xcb_connection();
    if (!c || window == XCB_WINDOW_NONE) return;
    xcb_atom_t net_state = qt_xcb_atom("_NET_WM_STATE");
    std::vector<std::uint32_t> atoms = read_property32(window, net_state, XCB_ATOM_ATOM);
    auto add = [&atoms](const char* name) {
        xcb_atom_t atom = qt_xcb_atom(name);
        if (atom == XCB_ATOM_NONE) return;
        for (std::uint32_t present : atoms)
            if (present == atom) return;
        atoms.push_back(atom);
    };
    if (state.above) add("_NET_WM_STATE_ABOVE");
    if (state.skip_taskbar) {
        add("_NET_WM_STATE_SKIP_TASKBAR");
        add("_NET_WM_STATE_SKIP_PAGER");
    }
    write_property32(window, net_state, XCB_ATOM_ATOM, atoms);
    if (state.all_desktops)
        write_property32(window, qt_xcb_atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {all_desktops});
    if (state.no_input) {
        std::vector<std::uint32_t> hints = read_property32(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
        hints.resize(wm_hints_items, 0);
        hints[0] |= wm_hint_input;
        hints[1] = 0;
        write_property32(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
    }
    xcb_flush(c);
}

void refuse_focus(QWidget& view) {
    view.setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : view.findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

// Sits on the native window: its Show event comes before Qt maps the window.
class XStateKeeper final : public QObject {
public:
    XStateKeeper(QWidget& view, XState state, QObject* parent) : QObject(parent), view_(&view), state_(state) {}

    void apply(QWindow& window) {
        write_x_state(static_cast<xcb_window_t>(window.winId()), state_);
        if (state_.no_input && view_) refuse_focus(*view_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QWindow*>(watched)) apply(*window);
        return false;
    }

private:
    QPointer<QWidget> view_;
    XState state_;
};

// The web view's focus proxy (its render widget) comes and goes with the page's renderer;
// each one is kept from taking the focus as it is polished.
class NoFocusChildren final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->setFocusPolicy(Qt::NoFocus);
        return false;
    }
};

QSize size_of(double width, double height) {
    return QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

}  // namespace

bool compositor_running() {
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = qt_xcb_connection();
    if (!x11 || !x11->display() || !c) return false;
    std::string name = "_NET_WM_CM_S" + std::to_string(XDefaultScreen(x11->display()));
    xcb_atom_t selection = qt_xcb_atom(name.c_str());
    if (selection == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void prepare_window(QWebEngineView& view, const WindowSpec& spec) {
    view.setWindowTitle(QString::fromStdString(spec.title));
    const QSize size = size_of(spec.width, spec.height);
    view.resize(size);
    if (spec.min_width > 0 || spec.min_height > 0) view.setMinimumSize(size_of(spec.min_width, spec.min_height));

    Qt::WindowFlags flags = Qt::Window;
    if (!spec.decorations) flags |= Qt::FramelessWindowHint;
    if (!spec.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (spec.always_on_top) flags |= Qt::WindowStaysOnTopHint;
    if (!spec.focusable) flags |= Qt::WindowDoesNotAcceptFocus;
    view.setWindowFlags(flags);
    if (!spec.resizable) view.setFixedSize(size);
    if (!spec.focus || !spec.focusable) view.setAttribute(Qt::WA_ShowWithoutActivating);
    if (!spec.focusable) {
        refuse_focus(view);
        view.installEventFilter(new NoFocusChildren(&view));
    }
    // Without a compositor a see-through window shows whatever was under it when it was
    // mapped, black under Xvfb: such a card is painted opaque instead.
    if (spec.transparent && compositor_running()) view.setAttribute(Qt::WA_TranslucentBackground);
}

void realize_window(QWebEngineView& view, const WindowSpec& spec) {
    if (view.testAttribute(Qt::WA_TranslucentBackground) && view.page())
        view.page()->setBackgroundColor(Qt::transparent);
    // Qt makes no X window for a widget that was never shown.
    (void)view.winId();
    XState state = x_state_of(spec);
    if (QWindow* window = view.windowHandle(); window && state.any()) {
        auto* keeper = new XStateKeeper(view, state, window);
        window->installEventFilter(keeper);
        keeper->apply(*window);
    }
    if (spec.centered) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect area = screen->availableGeometry();
            view.move(area.x() + (area.width() - view.width()) / 2, area.y() + (area.height() - view.height()) / 2);
        }
    }
    if (!spec.visible) return;
    view.show();
    if (spec.focus && spec.focusable) {
        view.raise();
        view.activateWindow();
    }
}

}  // namespace platform::qt
