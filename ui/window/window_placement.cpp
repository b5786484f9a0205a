#include "window/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace wixa {

namespace {

// The form's designed outer frame, in pixels.
constexpr QPoint FormPosition{192, 114};
constexpr QSize FormOuterSize{427, 519};
// The title bar GNOME's and KDE's window managers draw.
constexpr int ServerTitleBarHeight = 37;
// The board with even margins beside it, and the fields above what that
// title bar leaves of the designed height.
constexpr QSize SmallestDecoratedClient{419, 482};

}  // namespace

WindowPlacement::WindowPlacement(QWidget* window) : QObject(window), window_(window)
{
    // Without a frame reported yet the client area takes the whole outer
    // size; the frame is trimmed off once the window system tells it.
    designed_ = FormOuterSize;
    Place(QMargins());
    window->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    // Where the frame is known before the window shows, fit it now.
    if (event->type() == QEvent::Show && !event->spontaneous() && ReportedFrame() != QMargins())
        FitToFrameOnce();
    // A window manager frames the window after it is mapped: X tells Qt the
    // frame extents, then moves the client into the frame, and this move is
    // the first event that sees the frame. A Wayland window gets its first
    // such move when it is first shown. Whatever this move reports decides
    // the fit, once: later moves and resizes are the user's, and a frame
    // that turns up only later never pulls the window back.
    if (event->type() == QEvent::Move && event->spontaneous())
        FitToFrameOnce();
    // A size the window system gives before the window is framed, other
    // than the one asked for, is the window manager's own choice (a tiling
    // one places every window so): asking for another would go unheeded,
    // while Qt took the asked size for the real one.
    if (event->type() == QEvent::Resize && event->spontaneous() && !frameDecided_ &&
        window_->size() != asked_)
        sizedByManager_ = true;
    return false;
}

// The designed outer rectangle, pulled onto the screen's available area
// where it would stick out, less the frame the window system reports (none
// until a window manager has framed the window).
void WindowPlacement::Place(const QMargins& frame, QSize smallest)
{
    QRect outer(FormPosition, FormOuterSize);
    if (const QScreen* where = window_->screen()) {
        const QRect available = where->availableGeometry();
        if (!available.contains(outer)) {
            outer.setSize(outer.size().boundedTo(available.size()));
            outer.moveLeft(qBound(available.left(), outer.left(), available.right() + 1 - outer.width()));
            outer.moveTop(qBound(available.top(), outer.top(), available.bottom() + 1 - outer.height()));
        }
    }
    // move() places the frame's corner, resize() sizes the client area.
    asked_ = outer.size().shrunkBy(frame).expandedTo(smallest);
    window_->move(outer.topLeft());
    window_->resize(asked_);
}

void WindowPlacement::ToggleFullScreen()
{
    window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen);
}

void WindowPlacement::LeaveFullScreen()
{
    window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
}

void WindowPlacement::SetDesignedClientSize(QSize size)
{
    if (size == designed_)
        return;
    designed_ = size;
    emit designedClientSizeChanged(size);
}

QMargins WindowPlacement::ReportedFrame() const
{
    const QRect client = window_->geometry();
    const QRect framed = window_->frameGeometry();
    return {client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
            framed.bottom() - client.bottom()};
}

void WindowPlacement::FitToFrameOnce()
{
    if (frameDecided_)
        return;
    frameDecided_ = true;
    QMargins frame = ReportedFrame();
    QSize smallest;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (frame == QMargins())
            return;
    } else if (frame == QMargins()) {
        // A Wayland compositor that draws the title bar itself does not say
        // how tall it is; the client area is then the designed window less
        // a title bar of the usual height, so no blank band is left under
        // the controls.
        frame = QMargins(0, ServerTitleBarHeight, 0, 0);
    } else {
        // Where Qt draws it, the frame it reports may count a drop shadow
        // too (GNOME's style does): the client area never shrinks below the
        // controls with their margins.
        smallest = SmallestDecoratedClient;
    }
    SetDesignedClientSize(FormOuterSize.shrunkBy(frame).expandedTo(smallest));
    if (!sizedByManager_)
        Place(frame, smallest);
}

}  // namespace wixa
