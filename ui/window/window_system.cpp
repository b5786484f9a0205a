#include "window/window_system.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(Q_OS_WASM)
#include <emscripten/em_js.h>
#include <emscripten/val.h>

#include <string>
#endif

#if defined(Q_OS_WIN)
#include <dwmapi.h>
#include <windows.h>
#endif

#if defined(Q_OS_WASM)
#include "access/web_accessibility.h"
#endif

#if WIXA_X11
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#endif

namespace wixa {

WindowSystem CurrentWindowSystem()
{
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb"))
        return WindowSystem::X11;
    if (name.startsWith(QLatin1String("wayland")))
        return WindowSystem::Wayland;
    if (name == QLatin1String("windows"))
        return WindowSystem::Windows;
    if (name == QLatin1String("wasm"))
        return WindowSystem::Web;
    return WindowSystem::Other;
}

void CloseProgramWindow(QWidget* window)
{
#if defined(Q_OS_WASM)
    // Hidden, not closed: closing the last window would end the program,
    // and the page's way back is a new one. Nothing is left to take a key.
    window->hide();
    // The player chose to leave the game: the page may go without asking
    // (told first, as the page may close its window at once).
    TellGameUnderWay(false);
    const emscripten::val page = emscripten::val::global("window");
    page.call<bool>("dispatchEvent", emscripten::val::global("Event").new_(std::string("wixa-closed")));
#else
    window->close();
#endif
}

void TellGameUnderWay(bool underWay)
{
#if defined(Q_OS_WASM)
    // The page's script listens for "wixa-game" (packaging/web/app.js).
    emscripten::val detail = emscripten::val::object();
    detail.set("underWay", underWay);
    emscripten::val options = emscripten::val::object();
    options.set("detail", detail);
    const emscripten::val page = emscripten::val::global("window");
    page.call<bool>("dispatchEvent", emscripten::val::global("CustomEvent").new_(std::string("wixa-game"), options));
#else
    Q_UNUSED(underWay);
#endif
}

bool OffersKey(QKeySequence::StandardKey key)
{
    if (CurrentWindowSystem() != WindowSystem::Web)
        return true;
    switch (key) {
    case QKeySequence::New:
    case QKeySequence::Close:
    case QKeySequence::Quit:
    case QKeySequence::FullScreen:
    case QKeySequence::Cancel:
        return false;
    default:
        return true;
    }
}

#if defined(Q_OS_WASM)
// Qt marks a window that a modal window blocks with the class "blocked",
// and a click there reaches no element that takes the focus: the page's
// focus leaves the modal window's canvas for nothing, or in some browsers
// goes to the blocked window's, and Qt's key handler on the window around
// the canvas that has it gets the keys. The focus is put back on the modal
// window, the last one shown that is not blocked.
EM_JS(void, wixa_send_keys_to_modal_window, (), {
    const modalCanvas = root => {
        if (!root.querySelector(".qt-window.blocked"))
            return null;
        const open = [...root.querySelectorAll(".qt-window:not(.blocked)")]
            .filter(window => window.style.display !== "none");
        return open.length ? open[open.length - 1].querySelector("canvas.qt-window-content") : null;
    };
    document.addEventListener("focusin", event => {
        const target = event.composedPath()[0];
        if (!(target instanceof Element) || !target.closest(".qt-window.blocked"))
            return;
        const canvas = modalCanvas(target.getRootNode());
        if (canvas)
            canvas.focus();
    }, true);
    document.addEventListener("focusout", event => {
        const from = event.composedPath()[0];
        if (event.relatedTarget || !(from instanceof Element) || !from.closest(".qt-window"))
            return;
        const root = from.getRootNode();
        setTimeout(() => {
            const active = root.activeElement;
            const canvas = modalCanvas(root);
            if (canvas && (!active || active.closest(".qt-window.blocked")))
                canvas.focus();
        });
    }, true);
});
#endif

void KeepKeyboardFocus(QWidget* first)
{
    if (CurrentWindowSystem() != WindowSystem::Web)
        return;
#if defined(Q_OS_WASM)
    wixa_send_keys_to_modal_window();
#endif
    // Once, at the window's first activation, after Qt has finished with it.
    class FirstActivation : public QObject {
    public:
        explicit FirstActivation(QWidget* control) : QObject(control), control_(control)
        {
            control->window()->installEventFilter(this);
        }

        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::WindowActivate) {
                QMetaObject::invokeMethod(control_, [control = control_] {
                    control->setFocus(Qt::ActiveWindowFocusReason);
                }, Qt::QueuedConnection);
                deleteLater();
            }
            return false;
        }

    private:
        QWidget* control_;
    };
    new FirstActivation(first);
}

void AfterFirstFrame(QWidget* window, std::function<void()> then)
{
    if (CurrentWindowSystem() != WindowSystem::Web) {
        QMetaObject::invokeMethod(window, std::move(then), Qt::QueuedConnection);
        return;
    }
    // The window's first paint is drawn in the frame that shows it; what is
    // queued from there runs once the browser has shown that frame.
    class FirstPaint : public QObject {
    public:
        FirstPaint(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then))
        {
            window->installEventFilter(this);
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched == parent()) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(watched, std::move(then_), Qt::QueuedConnection);
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> then_;
    };
    new FirstPaint(window, std::move(then));
}

void BridgeScreenReaders()
{
#if defined(Q_OS_WASM)
    MirrorAccessibilityIntoPage();
#endif
}

QMargins ShownFrame(const QWidget* window)
{
    // A widget has no window handle until its native window is made, so an early call gets empty
    // margins.
    const QWindow* native = window->windowHandle();
    if (!native)
        return {};
#if defined(Q_OS_WIN)
    const auto hwnd = reinterpret_cast<HWND>(native->winId());
    RECT frame;
    RECT client;
    POINT corner{0, 0};
    // Without a desktop composer to ask (Wine has none), the window's
    // rectangle is the frame as drawn, borders and all.
    const bool drawn = native->handle()
        && (SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame))
            || GetWindowRect(hwnd, &frame));
    // The client rectangle starts at 0,0, so its right and bottom are its width and height; adding
    // the corner's screen position makes them comparable with the frame.
    if (drawn && GetClientRect(hwnd, &client) && ClientToScreen(hwnd, &corner)) {
        // Device pixels, as the system counts them.
        const qreal ratio = native->devicePixelRatio();
        // With the frame from 100 to 502 across, the corner at 101 and a client 400 wide, left is
        // 1 and right is 502 - 501 = 1.
        const QMargins device(corner.x - frame.left, corner.y - frame.top, frame.right - (corner.x + client.right),
                              frame.bottom - (corner.y + client.bottom));
        // Each side is rounded by itself: 46 device pixels at a ratio of 1.5 give 31.
        return {qRound(device.left() / ratio), qRound(device.top() / ratio), qRound(device.right() / ratio),
                qRound(device.bottom() / ratio)};
    }
#endif
    // Also the fallback on Windows when one of the calls above fails.
    return native->frameMargins();
}

#if WIXA_X11

class FrameNews::Filter : public QAbstractNativeEventFilter {
public:
    Filter(FrameNews* news, QWidget* window) : news_(news), window_(window)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        frameExtents_ = Atom("_NET_FRAME_EXTENTS");
        supported_ = Atom("_NET_SUPPORTED");
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!connection_ || type != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        // The window's id is read at each event: Qt creates the native
        // window only when the widget is first shown.
        const xcb_window_t ours = window_->internalWinId();
        // internalWinId() gives 0 rather than creating the window, as winId() would.
        if (ours == 0)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent, so it is masked off to get the type.
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (reparent->window != ours)
                break;
            // A root window as the new parent means the window was let go, which clears both
            // flags; extentsSet_ changes only with the property itself.
            news_->reparented_ = !IsRoot(reparent->parent);
            news_->managed_ = news_->reparented_;
            // The window manager may have started after the window opened.
            news_->managerSetsExtents_ = ManagerSetsExtents();
            Tell();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // Only a window manager sends a window a configure notice of
            // its own making.
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // The server's own notices lack the top bit. Once the window is managed, further ones
            // add nothing and are not told.
            if ((event->response_type & 0x80) && configure->window == ours && !news_->managed_) {
                news_->managed_ = true;
                Tell();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window != ours || property->atom != frameExtents_)
                break;
            // Deleting the property clears extentsSet_ but leaves managed_ as it was.
            news_->extentsSet_ = property->state == XCB_PROPERTY_NEW_VALUE;
            news_->managed_ = news_->managed_ || news_->extentsSet_;
            Tell();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // Waits for the server's answer. The 0 has the atom created if it does not exist yet, so the
    // id is valid even before a window manager uses the name.
    xcb_atom_t Atom(std::string_view name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, name.size(), name.data()), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool IsRoot(xcb_window_t window) const
    {
        for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem > 0;
             xcb_screen_next(&screen)) {
            if (screen.data->root == window)
                return true;
        }
        return false;
    }

    // Whether the running window manager says it sets _NET_FRAME_EXTENTS.
    bool ManagerSetsExtents() const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, root, supported_, XCB_ATOM_ATOM, 0, 1024), nullptr),
            &std::free);
        // A root window without the property answers with format 0, which counts as not setting
        // the extents.
        if (!reply || reply->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 48 bytes make 12 atoms.
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(atoms, atoms + count, frameExtents_) != atoms + count;
    }

    // Qt handles the event once this filter lets it through: the news is
    // told after that, once Qt has marked its frame out of date.
    void Tell() { QMetaObject::invokeMethod(news_, &FrameNews::arrived, Qt::QueuedConnection); }

    FrameNews* news_;
    QWidget* window_;
    // Null makes the filter let every event through unread.
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t supported_ = XCB_ATOM_NONE;
};

FrameNews::FrameNews(QWidget* window) : QObject(window)
{
    if (CurrentWindowSystem() != WindowSystem::X11)
        return;
    filter_ = new Filter(this, window);
    QCoreApplication::instance()->installNativeEventFilter(filter_);
}

FrameNews::~FrameNews()
{
    if (!filter_)
        return;
    // Removed before it is deleted, or the application would go on calling a dead filter.
    QCoreApplication::instance()->removeNativeEventFilter(filter_);
    delete filter_;
}

#else

// Empty because filter_ stays null in this build: the flags keep their initial false.
class FrameNews::Filter { };

FrameNews::FrameNews(QWidget* window) : QObject(window)
{
}

FrameNews::~FrameNews() = default;

#endif

}  // namespace wixa
