#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

class QEvent;
class QWidget;

namespace wixa {

class FrameNews;

// Places the form's window at its designed outer rectangle, pulled onto a
// screen too small for it, and fits it to its frame once the window system
// has told the frame: on X11 once the window manager has framed the window
// and the frame it reports is known (its _NET_FRAME_EXTENTS, or the frame
// it reparented the window into), whichever event brings that news; on
// Wayland when the window is first shown, with what the compositor's
// title bar or Qt's own decoration leaves; on Windows when it is shown.
//
// A window that something other than a window manager moved or resized
// before it was framed (a player's tool on bare X, say) is never pulled
// back, and its client area keeps the whole outer size. One that a window
// manager sized itself (a tiling one) is never asked for another size, and
// its designed client size follows its frame whenever the frame changes.
// It lives as a child of the window it places and watches its show, move
// and resize events and the window system's news of its frame.
//
// The designed client size is the designed outer size less that frame,
// whatever size the window then has: the size at which the form shows its
// design one for one.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // What made the placement look at the frame again.
    enum class Cause { Show, Move, Resize, FrameNews };

    explicit WindowPlacement(QWidget* window);

    QSize DesignedClientSize() const { return designed_; }

    // Full screen and back to the state before it, maximised or not.
    void ToggleFullScreen();
    void LeaveFullScreen();

signals:
    void designedClientSizeChanged(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(const QMargins& frame, QSize smallest = QSize());
    void FrameMayBeKnown(Cause cause);
    void Fit(QMargins frame);
    void SetDesignedClientSize(QSize size);

    QWidget* window_;
    FrameNews* news_;
    QSize designed_;
    QPoint askedPosition_;  // last asked of the window system: the frame's corner
    QSize askedSize_;       // and the client area's size
    QMargins fitted_;       // the frame the designed client size was made for
    bool fitDecided_ = false;
    bool sizedByManager_ = false;
    bool movedByOthers_ = false;
};

}  // namespace wixa
