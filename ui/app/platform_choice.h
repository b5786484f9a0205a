#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVersionNumber>

#include <optional>

namespace wixa {

// What the desktop session tells a program it starts, and what the user
// asked of Qt, read before the application object exists.
struct DesktopSession {
    QString sessionType;       // XDG_SESSION_TYPE
    QString currentDesktop;    // XDG_CURRENT_DESKTOP, a colon-separated list
    bool hasXDisplay = false;  // DISPLAY is set: the session runs an X server (Xwayland)
    QString platformVariable;  // QT_QPA_PLATFORM
    bool platformOption = false;  // -platform on the command line
    QVersionNumber qtVersion;  // the Qt the program runs with
};

// The first Qt whose Wayland client marks a modal dialog as one
// (xdg-dialog), so that GNOME places it over its parent.
inline const QVersionNumber QtMarkingDialogs{6, 8};

// The platform to ask Qt for, or nothing to leave the choice to Qt.
//
// On GNOME's Wayland session, a Qt that cannot mark a dialog as one has its
// pass notice opened where new windows go, far from the game, and every
// window gets Qt's generic title bar. On the session's Xwayland, mutter
// draws GNOME's own title bars and centres the notice over the game, so
// wixa goes there, falling back to Wayland should the X server not answer.
// What the user chose always stands, and every other desktop, with its
// compositor's own title bars, stays as Qt picks.
std::optional<QByteArray> PlatformToRequest(const DesktopSession& session);

// The session of this process: its environment, the Qt it runs with, and
// the command line (which starts with the program's path).
DesktopSession CurrentSession(const QStringList& arguments);

// Asks Qt for the platform PlatformToRequest picks. Call before the
// application object exists.
void RequestPlatform(const QStringList& arguments);

}  // namespace wixa
