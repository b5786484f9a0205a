/*
 * Sets up what the whole program shares as the application object is built, then passes events
 * through a guard that turns a std::exception into a message box. The static members need no
 * instance state: main() uses them for a form that failed to open and for the exit.
 */
#include "app/application.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "access/board_accessible.h"
#include "access/field_accessible.h"
#include "texts/fonts.h"
#include "window/window_system.h"

namespace wixa {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(WIXA_VERSION));
    // Docks and Wayland compositors find the menu entry, and with it the
    // name and the icon at every size, by this id.
    setDesktopFileName(QStringLiteral("io.github.wixa.Wixa"));
    setFont(JapaneseFont(FormFontPixels));
    InstallBoardAccessibility();
    InstallFieldAccessibility();
    BridgeScreenReaders();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    // The event whose handler threw is reported to its sender as not handled.
    return false;
}

int Application::Finish(int status)
{
    if (CurrentWindowSystem() != WindowSystem::Wayland)
        return status;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    // _Exit() runs no exit handlers or static destructors and may drop buffered output, so the
    // streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace {

QMessageBox* OpenExceptionBox(const std::exception& error)
{
    // The text is copied, since the box outlives the exception.
    auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
                                QString::fromLocal8Bit(error.what()), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ExceptionNotice"));
    // The box has no parent to free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

}  // namespace

void Application::ShowException(const std::exception& error)
{
    OpenExceptionBox(error);
}

}  // namespace wixa
