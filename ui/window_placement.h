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
// A window the player has moved or resized is never pulled back. It lives
// as a child of the window it places and watches its show and move events.
class WindowPlacement : public QObject {
public:
    explicit WindowPlacement(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(const QMargins& frame, QSize smallest = QSize());
    QMargins ReportedFrame() const;
    void FitToFrameOnce();

    QWidget* window_;
    bool frameDecided_ = false;
};

}  // namespace wixa
