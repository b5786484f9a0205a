// Which platform wixa asks Qt for, from what the desktop session says, the
// Qt it runs with and what the user chose.
#include <QLibraryInfo>
#include <QTest>

#include "app/platform_choice.h"

namespace wixa::test::platform_choice {

// Three steps are tested apart: PlatformToRequest() decides from a session built by hand,
// CurrentSession() gathers one from the environment and the arguments, and RequestPlatform()
// writes the decision to QT_QPA_PLATFORM. The last two slots change the environment of the whole
// test process and do not restore it, so each sets or clears every variable it relies on.
class PlatformChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void platform_data()
    {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<bool>("hasXDisplay");
        QTest::addColumn<QString>("qtVersion");
        QTest::addColumn<QString>("platformVariable");
        QTest::addColumn<bool>("platformOption");
        QTest::addColumn<QString>("expected");  // empty: Qt's own choice

        // Qt reads this as a list in order of preference: xcb is tried first, and wayland if that
        // cannot be loaded.
        const QString xwayland = QStringLiteral("xcb;wayland");
        // This is the base case. Each row below differs from it in one input, so a failing row
        // points to the condition that broke.
        QTest::newRow("GNOME Wayland, Qt 6.4: Xwayland")
            << "wayland" << "GNOME" << true << "6.4.2" << "" << false << xwayland;
        // XDG_CURRENT_DESKTOP may hold several names separated by colons, and one matching entry
        // is enough. The match is on a whole entry: "GNOME-Flashback-ish" below contains the name
        // but asks for nothing.
        QTest::newRow("Ubuntu's GNOME, Qt 6.4: Xwayland")
            << "wayland" << "ubuntu:GNOME" << true << "6.4.2" << "" << false << xwayland;
        QTest::newRow("desktop name in lower case") << "wayland" << "gnome" << true << "6.4.2" << "" << false << xwayland;
        QTest::newRow("Qt 6.7, still no xdg-dialog: Xwayland")
            << "wayland" << "GNOME" << true << "6.7.3" << "" << false << xwayland;
        // Together with the 6.7.3 row this brackets the version at which the request stops.
        QTest::newRow("GNOME Wayland, Qt 6.8: Wayland") << "wayland" << "GNOME" << true << "6.8.2" << "" << false << "";
        QTest::newRow("Qt 6.9: Wayland") << "wayland" << "GNOME" << true << "6.9.0" << "" << false << "";
        QTest::newRow("no Xwayland: Wayland") << "wayland" << "GNOME" << false << "6.4.2" << "" << false << "";
        QTest::newRow("user's QT_QPA_PLATFORM") << "wayland" << "GNOME" << true << "6.4.2" << "wayland" << false << "";
        QTest::newRow("user's -platform") << "wayland" << "GNOME" << true << "6.4.2" << "" << true << "";
        QTest::newRow("KDE Plasma: Wayland") << "wayland" << "KDE" << true << "6.4.2" << "" << false << "";
        QTest::newRow("sway: Wayland") << "wayland" << "sway" << true << "6.4.2" << "" << false << "";
        QTest::newRow("no desktop named") << "wayland" << "" << true << "6.4.2" << "" << false << "";
        QTest::newRow("a name that only contains GNOME")
            << "wayland" << "GNOME-Flashback-ish" << true << "6.4.2" << "" << false << "";
        QTest::newRow("GNOME on X11") << "x11" << "GNOME" << true << "6.4.2" << "" << false << "";
        QTest::newRow("no session type") << "" << "GNOME" << true << "6.4.2" << "" << false << "";
    }

    void platform()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, currentDesktop);
        QFETCH(bool, hasXDisplay);
        QFETCH(QString, qtVersion);
        QFETCH(QString, platformVariable);
        QFETCH(bool, platformOption);
        QFETCH(QString, expected);

        // The values go in by position, so swapping two of the same type, such as the session type
        // and the desktop, would still compile.
        const DesktopSession session{sessionType,      currentDesktop, hasXDisplay,
                                     platformVariable, platformOption, QVersionNumber::fromString(qtVersion)};
        const auto platform = PlatformToRequest(session);
        // No request becomes a null QString, which compares equal to the empty string in the
        // expected column.
        QCOMPARE(platform.has_value() ? QString::fromLatin1(*platform) : QString(), expected);
    }

    // The user's word on the command line, in each form Qt or a habit
    // gives it, keeps the choice theirs; a value alone is no option.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("userChose");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("-platform NAME") << QStringList{"-platform", "wayland"} << true;
        QTest::newRow("--platform NAME") << QStringList{"--platform", "wayland"} << true;
        QTest::newRow("--platform=NAME") << QStringList{"--platform=wayland"} << true;
        QTest::newRow("other Qt options") << QStringList{"-style", "fusion", "-reverse"} << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, userChose);
        // The variables are fixed here so that the result does not depend on the desktop the tests
        // happen to run on.
        qunsetenv("QT_QPA_PLATFORM");
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        qputenv("DISPLAY", ":0");
        const DesktopSession session = CurrentSession(QStringList{"/usr/games/wixa"} + arguments);
        QCOMPARE(session.platformOption, userChose);
        QCOMPARE(session.sessionType, QStringLiteral("wayland"));
        QVERIFY(session.hasXDisplay);
        // The version of the Qt library loaded at run time, not the one the test was compiled
        // against.
        QCOMPARE(session.qtVersion, QLibraryInfo::version());
    }

    // What the application object will read: the request goes into Qt's
    // own variable, and a platform the user set there is left alone.
    void request()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        qputenv("DISPLAY", ":0");
        // Differs from the "xcb;wayland" that a request would write, so an overwritten value would
        // show.
        qputenv("QT_QPA_PLATFORM", "wayland");
        RequestPlatform({QStringLiteral("wixa")});
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));

        qunsetenv("QT_QPA_PLATFORM");
        // Worked out before RequestPlatform() runs, since that call may set the very variable that
        // counts as the user's choice when a session is read.
        const auto expected = PlatformToRequest(CurrentSession({QStringLiteral("wixa")}));
        RequestPlatform({QStringLiteral("wixa")});
        // With no request the variable stays unset; qgetenv() then gives a null array, equal to
        // the empty one used as the fallback.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), expected.value_or(QByteArray()));
        // Ties the outcome to the running Qt: with 6.4.2 there must be a request, with 6.8.2 there
        // must be none.
        QCOMPARE(expected.has_value(), QLibraryInfo::version() < QtMarkingDialogs);
    }
};

int Run(int& argc, char** argv)
{
    // No application object is made here or in the slots, so changing QT_QPA_PLATFORM between them
    // only affects what the tests read back.
    PlatformChoiceTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::platform_choice

#include "test_platform_choice.moc"
