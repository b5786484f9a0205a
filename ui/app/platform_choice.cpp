#include "app/platform_choice.h"

#include <QLibraryInfo>
#include <QtGlobal>

#include <algorithm>

namespace wixa {

namespace {

bool IsGnome(const QString& currentDesktop)
{
    // Derived sessions name themselves first: "ubuntu:GNOME".
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(desktops.begin(), desktops.end(), [](const QString& desktop) {
        return desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0;
    });
}

// Any way of naming a platform on the command line is the user's word,
// "-platform NAME" as Qt reads it and "--platform=NAME" alike.
bool HasPlatformOption(const QStringList& arguments)
{
    return std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                       [](const QString& argument) {
                           const QString option = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
                           return option == QLatin1String("-platform") || option.startsWith(QLatin1String("-platform="));
                       });
}

}  // namespace

std::optional<QByteArray> PlatformToRequest(const DesktopSession& session)
{
    if (session.platformOption || !session.platformVariable.isEmpty())
        return std::nullopt;
    if (session.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) != 0
        || !IsGnome(session.currentDesktop) || !session.hasXDisplay || session.qtVersion >= QtMarkingDialogs)
        return std::nullopt;
    return QByteArrayLiteral("xcb;wayland");
}

DesktopSession CurrentSession(const QStringList& arguments)
{
    DesktopSession session;
    session.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.hasXDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.platformVariable = qEnvironmentVariable("QT_QPA_PLATFORM");
    session.platformOption = HasPlatformOption(arguments);
    session.qtVersion = QLibraryInfo::version();
    return session;
}

void RequestPlatform(const QStringList& arguments)
{
    // Only a free desktop's Qt has more than one platform to choose from.
    // Elsewhere the session's variables may still be there (Wine hands a
    // Linux session's environment to Windows programs), and asking Qt for
    // a platform it lacks would stop the program at start.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (const auto platform = PlatformToRequest(CurrentSession(arguments)))
        qputenv("QT_QPA_PLATFORM", *platform);
#else
    Q_UNUSED(arguments);
#endif
}

}  // namespace wixa
