#include "window/pass_notice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "board/board_geometry.h"
#include "texts/fonts.h"
#include "texts/texts.h"
#include "window/form_layout.h"

namespace wixa {

namespace {

void ActivateAfterNotice(QWidget* window)
{
    if (window->isActiveWindow() || !window->isVisible() || QApplication::activeModalWidget())
        return;
    // Qt's Wayland activation asks the focus window's platform window for
    // its surface; a focus window without one would crash it.
    const QWindow* focused = QGuiApplication::focusWindow();
    if (focused && !focused->handle())
        return;
    window->activateWindow();
}

}  // namespace

void OpenPassNotice(QWidget* window, qreal scale, std::function<void()> answered)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, texts::PassCaption, texts::PassText, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("PassNotice"));
    // Some themes put a stock icon on dialog buttons; the notice shows none.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    box->setWindowModality(Qt::ApplicationModal);
    // Designed with the form's font and the style's button for it; both
    // scale as the form's controls do, the button to its designed size
    // whatever its caption would ask of the larger font.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    const QSize designedOk = ok->sizeHint();
    box->setFont(JapaneseFont(FormLayout::FontPixelsAt(FormFontPixels, scale)));
    ok->setFixedSize(ControlEdge(designedOk.width(), scale), ControlEdge(designedOk.height(), scale));
    // A click on the game window while the notice is open activates the
    // game window, which takes no keys now: the activation goes on to the
    // notice, so Return and Space still answer it. Qt does this itself on
    // X11; a Wayland compositor activates whatever was clicked, and may
    // refuse to hand the activation on (mutter does), so the notice also
    // takes its keys while the game window has them.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [window, box](QWindow* focused) {
        if (focused && focused == window->windowHandle() && box->isVisible())
            box->activateWindow();
    });
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto* answer = new QShortcut(QKeySequence(key), box);
        answer->setContext(Qt::ApplicationShortcut);
        QObject::connect(answer, &QShortcut::activated, box->button(QMessageBox::Ok), &QAbstractButton::click);
    }
    // Answered once, however it closes: OK, or the window manager's close.
    QObject::connect(box, &QDialog::finished, window, [answered = std::move(answered)](int) { answered(); });
    // The window was active before the notice and is again, with the focus
    // where it was, even where no window manager hands activation back.
    // Asked once the notice is gone: an activation request reads the
    // window that last had the focus, and the notice's may be half torn
    // down until then.
    QObject::connect(box, &QObject::destroyed, window, [window] {
        QMetaObject::invokeMethod(window, [window] { ActivateAfterNotice(window); }, Qt::QueuedConnection);
    });
    box->show();
}

}  // namespace wixa
