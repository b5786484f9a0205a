#include "window/window_placement.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "window/window_system.h"

// What the fit was decided on, event by event, for finding out which came
// when: QT_LOGGING_RULES=wixa.placement.debug=true.
Q_LOGGING_CATEGORY(lcPlacement, "wixa.placement", QtWarningMsg)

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

const char* CauseName(WindowPlacement::Cause cause)
{
    switch (cause) {
    case WindowPlacement::Cause::Show:
        return "show";
    case WindowPlacement::Cause::Move:
        return "move";
    case WindowPlacement::Cause::Resize:
        return "resize";
    case WindowPlacement::Cause::FrameNews:
        return "frame news";
    }
    return "";
}

}  // namespace

WindowPlacement::WindowPlacement(QWidget* window) : QObject(window), window_(window), news_(new FrameNews(window))
{
    // Without a frame reported yet the client area takes the whole outer
    // size; the frame is trimmed off once the window system tells it.
    designed_ = FormOuterSize;
    Place(QMargins());
    window->installEventFilter(this);
    connect(news_, &FrameNews::arrived, this, [this] { FrameMayBeKnown(Cause::FrameNews); });
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    const QEvent::Type type = event->type();
    // Where the frame is known before the window shows (on Windows, or Qt's
    // own decoration on Wayland), the fit is made now.
    if (type == QEvent::Show && !event->spontaneous())
        FrameMayBeKnown(Cause::Show);
    if ((type != QEvent::Move && type != QEvent::Resize) || !event->spontaneous())
        return false;
    const bool moved = type == QEvent::Move && window_->pos() != askedPosition_;
    const bool resized = type == QEvent::Resize && window_->size() != askedSize_;
    if (!fitDecided_ && (moved || resized)) {
        if (CurrentWindowSystem() == WindowSystem::X11 && !news_->Managed()) {
            // Before any window manager has the window, only another
            // program moves or sizes it (a player's tool on bare X): it
            // stays where that put it.
            movedByOthers_ = true;
        } else if (resized) {
            // A size a window manager gives before the fit, other than the
            // one asked for, is its own choice (a tiling one places every
            // window so): asking for another would go unheeded, while Qt
            // took the asked size for the real one.
            sizedByManager_ = true;
        }
    }
    FrameMayBeKnown(type == QEvent::Move ? Cause::Move : Cause::Resize);
    return false;
}

// Reads the frame afresh and fits to it at whichever event first sees it,
// so that the order in which the window system's events arrive never
// decides the fit. It is asked of the window system each time: the
// widget's own frame geometry is brought up to date only at its moves and
// resizes, and would miss a frame told between them.
void WindowPlacement::FrameMayBeKnown(Cause cause)
{
    const QMargins frame = ShownFrame(window_);
    qCDebug(lcPlacement).nospace() << CauseName(cause) << ": client " << window_->geometry() << ", frame " << frame << ", managed "
                                   << news_->Managed() << ", framed " << news_->Framed() << ", moved by others "
                                   << movedByOthers_ << ", sized by manager " << sizedByManager_;
    const WindowSystem system = CurrentWindowSystem();
    if (system == WindowSystem::Wayland) {
        // A Wayland window learns its frame when it is first shown, and
        // gets its first move then: that decides the fit.
        if (!fitDecided_ && (frame != QMargins() || cause == Cause::Move))
            Fit(frame);
        return;
    }
    if (movedByOthers_) {
        fitDecided_ = true;
        return;
    }
    // Before a window manager has framed the window there is nothing to
    // fit to; on bare X that stays so, and the client area keeps the whole
    // designed outer size.
    if (frame == QMargins() || (system == WindowSystem::X11 && !news_->Framed()))
        return;
    if (!fitDecided_) {
        Fit(frame);
    } else if (sizedByManager_ && frame != fitted_) {
        // A window manager that sizes the window itself may change its
        // frame as it goes: the form's scale follows.
        fitted_ = frame;
        SetDesignedClientSize(FormOuterSize.shrunkBy(frame));
    }
}

void WindowPlacement::Fit(QMargins frame)
{
    fitDecided_ = true;
    QSize smallest;
    if (CurrentWindowSystem() == WindowSystem::Wayland) {
        if (frame == QMargins()) {
            // A Wayland compositor that draws the title bar itself does not
            // say how tall it is; the client area is then the designed
            // window less a title bar of the usual height, so no blank band
            // is left under the controls.
            frame = QMargins(0, ServerTitleBarHeight, 0, 0);
        } else {
            // Where Qt draws it, the frame it reports may count a drop
            // shadow too (GNOME's style does): the client area never
            // shrinks below the controls with their margins.
            smallest = SmallestDecoratedClient;
        }
    }
    fitted_ = frame;
    SetDesignedClientSize(FormOuterSize.shrunkBy(frame).expandedTo(smallest));
    // A window already maximised or in full screen is the window manager's
    // to size; it comes back to the designed rectangle when restored.
    if (!sizedByManager_ && !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        Place(frame, smallest);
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
    askedPosition_ = outer.topLeft();
    askedSize_ = outer.size().shrunkBy(frame).expandedTo(smallest);
    if (frame == QMargins()) {
        // move() places the frame's corner, wherever a window manager puts
        // a frame later.
        window_->move(askedPosition_);
        window_->resize(askedSize_);
    } else {
        // The client area's own place inside the frame just told: a move()
        // would add the frame the widget last heard of at a move or resize,
        // which may be an older one.
        window_->setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), askedSize_));
    }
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

}  // namespace wixa
