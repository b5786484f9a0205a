#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

class QEvent;
class QWidget;

namespace wixa {

// Places the form's window at its designed outer rectangle, pulled onto a
// screen too small for it, and fits it to its frame once, when the window
// system first frames it: on X11 the frame the window manager reports, on
// Wayland what the compositor's title bar or Qt's own decoration leaves.
// A window the player has moved or resized is never pulled back, and one
// that a window manager sized itself (a tiling one, say) is never asked
// for another size. It lives as a child of the window it places and
// watches its show, move and resize events.
//
// The designed client size is the designed outer size less that frame,
// whatever size the window then has: the size at which the form shows its
// design one for one.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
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
    QMargins ReportedFrame() const;
    void FitToFrameOnce();
    void SetDesignedClientSize(QSize size);

    QWidget* window_;
    QSize designed_;
    QSize asked_;  // the client size last asked of the window system
    bool frameDecided_ = false;
    bool sizedByManager_ = false;
};

}  // namespace wixa
