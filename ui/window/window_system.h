#pragma once

#include <QKeySequence>
#include <QMargins>
#include <QObject>

#include <functional>

class QWidget;

namespace wixa {

// The window systems wixa meets, told apart here and nowhere else. A
// browser is one more: Qt's wasm platform, its screen the page.
enum class WindowSystem { X11, Wayland, Windows, Web, Other };

WindowSystem CurrentWindowSystem();

// What the form's 閉じる does. A desktop window closes, and with the last
// window the program ends. A page may close only a tab its own script
// opened: in a browser the window is put away and the page told (the
// event "wixa-closed"), and the page closes an installed app's window, or
// shows that the game is closed with a way to start a new one.
void CloseProgramWindow(QWidget* window);

// Whether the form offers the platform's key for a standard action. A
// browser keeps the keys for new windows and tabs, closing and quitting
// (Ctrl+N, Ctrl+W, Ctrl+Q), and F11 and Escape for its own full screen,
// where the page is already the program's whole screen.
bool OffersKey(QKeySequence::StandardKey key);

// Tells the platform whether a game is under way: from its first move
// until its result shows, or a new game replaces it. In a browser a reload,
// a closed tab or a navigation away would lose it: there the page asks
// first while one is. A desktop window closes only by the player's own
// 閉じる or the window's close button, as it always has: this does nothing.
void TellGameUnderWay(bool underWay);

// Keeps the keys where the program means them to go. In the browser, Qt's
// wasm platform activates the page's window without the control the form
// chose before it first showed, and Qt then moves the focus on to the next
// in the tab order (from スタート to 閉じる, where Space would close the
// game): there the focus goes back to the chosen control once the window
// is active. And a click on a window that a modal window blocks (the game
// behind the pass notice) takes the page's focus, and with it the keys,
// away from the modal window: it goes back there, so Return and Space
// still answer it. Elsewhere the window system does both, and this does
// nothing.
void KeepKeyboardFocus(QWidget* first);

// Runs `then` once, for work that the window's first sight need not wait
// for. In a browser everything the program does before the window's first
// frame holds that frame back, as the page's one thread runs both: there
// `then` runs once the first frame of the window is drawn. Elsewhere the
// window system shows the window meanwhile, and `then` runs as soon as the
// event loop does.
void AfterFirstFrame(QWidget* window, std::function<void()> then);

// Has screen readers reach the program's accessible interfaces where Qt's
// own bridge to them falls short: in the browser, mirrored into the page
// (access/web_accessibility.h). Elsewhere the platform's bridge (AT-SPI,
// UI Automation) is Qt's, and this does nothing. Call once the
// application object exists, before any window is shown.
void BridgeScreenReaders();

// The frame around the window's client area as the window system shows
// it, in the window's logical pixels; none before it has one. On Windows
// that is the frame as drawn (what the desktop composer calls the extended
// frame bounds, or the window's rectangle where no composer answers): Qt
// leaves out borders it takes for invisible, as Windows 10 and 11 keep
// them, which other hosts (Wine, say) draw. Elsewhere it is
// the frame Qt's window reports.
QMargins ShownFrame(const QWidget* window);

// Tells whenever the window system has news of a window's frame that Qt
// sends no event for. On X11 that is a window manager taking the window
// (reparenting it into its frame, or moving it by a synthetic configure
// notice as window managers do) or letting it go, and setting or removing
// _NET_FRAME_EXTENTS on it. The news is told after Qt has seen the event
// itself, so the window's frame geometry is then read afresh. Elsewhere a
// frame comes with the window's move and resize events, and this never
// tells anything. Lives as a child of the window.
class FrameNews : public QObject {
    Q_OBJECT

public:
    explicit FrameNews(QWidget* window);
    ~FrameNews() override;

    // As far as the events read so far tell, known as soon as Qt has read
    // the event, before any move or resize that came after it is delivered:
    // whether a window manager has taken the window,
    bool Managed() const { return managed_; }
    // and whether it has told the window's frame: its _NET_FRAME_EXTENTS,
    // or, from a window manager that never sets them, the frame window it
    // put the window in.
    bool Framed() const { return extentsSet_ || (reparented_ && !managerSetsExtents_); }

signals:
    void arrived();

private:
    class Filter;
    Filter* filter_ = nullptr;
    bool managed_ = false;
    bool reparented_ = false;
    bool extentsSet_ = false;
    bool managerSetsExtents_ = false;
};

}  // namespace wixa
