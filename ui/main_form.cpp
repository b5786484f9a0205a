#include "main_form.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QWindow>

#include "board_accessible.h"
#include "board_image.h"
#include "cell_from_point.h"
#include "field_accessible.h"
#include "fonts.h"
#include "texts.h"
#include "window_icon.h"

#include <type_traits>

namespace wixa {

namespace {

// The form as designed: outer frame and control rectangles in pixels.
constexpr QPoint FormPosition{192, 114};
constexpr QSize FormOuterSize{427, 519};
constexpr QRect Image1Rect{8, 40, 403, 403};
constexpr QPoint Label1Position{42, 456};
constexpr QPoint Label2Position{130, 456};
constexpr QRect Button1Rect{8, 8, 75, 25};
constexpr QRect Button2Rect{336, 8, 75, 25};
constexpr QRect Edit1Rect{140, 8, 97, 25};
constexpr QRect Edit2Rect{72, 452, 41, 25};
constexpr QRect Edit3Rect{160, 452, 41, 25};
constexpr QRect Edit4Rect{232, 452, 145, 25};
constexpr QRect Button3Rect{246, 8, 41, 25};
// The title bar GNOME's and KDE's window managers draw.
constexpr int ServerTitleBarHeight = 37;
// The board with even margins beside it, and the fields above what that
// title bar leaves of the designed height.
constexpr QSize SmallestDecoratedClient{419, 482};

template <typename Widget>
Widget* MakeControl(QWidget* form, const char* name)
{
    auto* widget = new Widget(form);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* MakeEdit(QWidget* form, const char* name, const QRect& rect, const QString& text)
{
    auto* edit = MakeControl<QLineEdit>(form, name);
    edit->setGeometry(rect);
    edit->setFont(JapaneseFont(EditFontPixels));
    edit->setText(text);
    TakeFocusWithoutSelecting(edit);
    return edit;
}

QPushButton* MakeButton(QWidget* form, const char* name, const QRect& rect, const QString& caption)
{
    auto* button = MakeControl<QPushButton>(form, name);
    button->setGeometry(rect);
    button->setText(caption);
    return button;
}

// Every way into the game (buttons by mouse, keys or a screen reader's
// action, shortcuts, board presses) passes here. While a modal box such as
// the pass notice runs its own loop, the game is in the middle of a move:
// nothing may reach it until the box is closed.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler](auto... arguments) -> void {
        if (QApplication::activeModalWidget())
            return;
        if constexpr (std::is_invocable_v<Handler&, decltype(arguments)...>)
            handler(arguments...);
        else
            handler();
    };
}

const QString& SideName(int side)
{
    return side == Green ? texts::SideGreen : texts::SideWhite;
}

QLabel* MakeLabel(QWidget* form, const char* name, QPoint position, const QString& caption)
{
    auto* label = MakeControl<QLabel>(form, name);
    label->setText(caption);
    label->move(position);
    label->adjustSize();
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), game_(*this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(texts::Caption);
    setFont(JapaneseFont(FormFontPixels));
    // Without a frame reported yet the client area takes the whole outer
    // size; the frame is trimmed off once the window system tells it.
    PlaceWindow(QMargins());

    Image1 = MakeControl<BoardImage>(this, "Image1");
    Image1->move(Image1Rect.topLeft());
    Label1 = MakeLabel(this, "Label1", Label1Position, texts::GreenLabel);
    Label2 = MakeLabel(this, "Label2", Label2Position, texts::WhiteLabel);
    Button1 = MakeButton(this, "Button1", Button1Rect, texts::Start);
    Button2 = MakeButton(this, "Button2", Button2Rect, texts::Close);
    Edit1 = MakeEdit(this, "Edit1", Edit1Rect, texts::TurnFieldAtStart);
    Edit2 = MakeEdit(this, "Edit2", Edit2Rect, QString());
    Edit3 = MakeEdit(this, "Edit3", Edit3Rect, QString());
    Edit4 = MakeEdit(this, "Edit4", Edit4Rect, QString());
    Button3 = MakeButton(this, "Button3", Button3Rect, texts::Undo);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Button3);
    // The board comes last: the keyboard reaches it after the designed controls.
    setTabOrder(Button3, Image1);

    // Screen readers name the count fields after their labels, and the turn
    // and result fields by their roles.
    Label1->setBuddy(Edit2);
    Label2->setBuddy(Edit3);
    Edit1->setAccessibleName(texts::TurnFieldName);
    Edit4->setAccessibleName(texts::ResultFieldName);
    Image1->ShowGame(&game_);

    // The platform's own keys for a new game, undo and quit.
    AddShortcut(QKeySequence::New, [this] {
        Button1Click();
        Image1->setFocus(Qt::ShortcutFocusReason);
    });
    AddShortcut(QKeySequence::Undo, [this] {
        if (Button3->isEnabled())
            Button3Click();
    });
    AddShortcut(QKeySequence::Quit, [this] { Button2Click(); });

    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
    connect(Image1, &BoardImage::pressed, this, Guarded([this](QPoint at) { Image1MouseDown(at); }));
    connect(Image1, &BoardImage::moved, this, Guarded([this](QPoint at) { Image1MouseMove(at); }));

    // The title picture until the first Start; no game is set up before it.
    Image1->PaintSplash();
    Button3->setEnabled(false);
    // The window opens with スタート focused, the first control in the tab
    // order, so Space or Enter starts a game.
    Button1->setFocus(Qt::OtherFocusReason);
}

// The designed outer rectangle, pulled onto the screen's available area
// where it would stick out, less the frame the window system reports (none
// until a window manager has framed the window).
void TForm1::PlaceWindow(const QMargins& frame, QSize smallest)
{
    QRect outer(FormPosition, FormOuterSize);
    if (const QScreen* where = screen()) {
        const QRect available = where->availableGeometry();
        if (!available.contains(outer)) {
            outer.setSize(outer.size().boundedTo(available.size()));
            outer.moveLeft(qBound(available.left(), outer.left(), available.right() + 1 - outer.width()));
            outer.moveTop(qBound(available.top(), outer.top(), available.bottom() + 1 - outer.height()));
        }
    }
    // move() places the frame's corner, resize() sizes the client area.
    move(outer.topLeft());
    resize(outer.size().shrunkBy(frame).expandedTo(smallest));
}

QMargins TForm1::ReportedFrame() const
{
    const QRect client = geometry();
    const QRect framed = frameGeometry();
    return {client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
            framed.bottom() - client.bottom()};
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The icon's eight sizes take longer to read and hand to the window
    // system than the rest of start-up; the window shows first, and the
    // icon follows as soon as the event loop runs.
    if (!iconRequested_) {
        iconRequested_ = true;
        QMetaObject::invokeMethod(this, [this] { setWindowIcon(WindowIcon()); }, Qt::QueuedConnection);
    }
    // Where the frame is known before the window shows, fit it now.
    if (!event->spontaneous() && ReportedFrame() != QMargins())
        FitToFrameOnce();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager frames the window after it is mapped: X tells Qt the
    // frame extents, then moves the client into the frame, and this move is
    // the first event that sees the frame. A Wayland window gets its first
    // such move when it is first shown. Whatever this move reports decides
    // the fit, once: later moves and resizes are the user's, and a frame
    // that turns up only later never pulls the window back.
    if (event->spontaneous())
        FitToFrameOnce();
}

void TForm1::FitToFrameOnce()
{
    if (frameDecided_)
        return;
    frameDecided_ = true;
    QMargins frame = ReportedFrame();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (frame != QMargins())
            PlaceWindow(frame);
        return;
    }
    // A Wayland compositor that draws the title bar itself does not say
    // how tall it is; the client area is then the designed window less a
    // title bar of the usual height, so no blank band is left under the
    // controls. Where Qt draws it, the frame it reports may count a drop
    // shadow too (GNOME's style does): the client area never shrinks below
    // the controls with their margins.
    if (frame == QMargins())
        PlaceWindow(QMargins(0, ServerTitleBarHeight, 0, 0));
    else
        PlaceWindow(frame, SmallestDecoratedClient);
}

template <typename Handler>
void TForm1::AddShortcut(QKeySequence::StandardKey key, Handler handler)
{
    auto* action = new QAction(this);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, Guarded(handler));
    addAction(action);
}

void TForm1::Button1Click()
{
    game_.StartGame();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::Button3Click()
{
    game_.UndoMove();
}

void TForm1::Image1MouseDown(QPoint position)
{
    // Any button plays; a double click's second press lands on the cell the
    // first has just filled and is ignored by the game.
    const auto cell = CellFromPoint(position.x(), position.y());
    if (!cell)
        return;
    const int side = game_.Turn();
    const int flips = side == Empty ? 0 : TotalFlips(game_.Board(), side, cell->column, cell->row);
    if (flips == 0) {
        if (side != Empty)
            Speak(texts::SpokenNoMove);
    } else if (QAccessible::isActive()) {
        // Told with the counts it leads to, once they are shown.
        spokenMove_ = texts::SpokenMove.arg(SideName(side), CellCoordinate(*cell)).arg(flips);
    }
    game_.PlayAt(cell->column, cell->row);
    spokenMove_.clear();
    SpeakNow();
}

// What one press has to say (the move, the result, a pass) goes out as one
// utterance: screen readers drop the second of two that come at once.
void TForm1::Speak(const QString& text)
{
    if (QAccessible::isActive())
        spoken_ += text;
}

void TForm1::SpeakNow()
{
    if (spoken_.isEmpty())
        return;
    Announce(Image1, spoken_);
    spoken_.clear();
}

void TForm1::Image1MouseMove(QPoint position)
{
    const int turn = game_.Turn();
    if (turn == Empty)
        return;  // no game yet: the field keeps its designed text
    const auto cell = HoverCell(position.x(), position.y());
    if (!cell)
        return;
    const int count = TotalFlips(game_.Board(), turn, cell->column, cell->row);
    Edit1->setText((turn == Green ? texts::GreenToMove : texts::WhiteToMove) + QString::number(count));
}

void TForm1::PaintBoard()
{
    Image1->PaintBoard();
}

void TForm1::PaintDisc(int side, int column, int row)
{
    Image1->PaintDisc(side, column, row);
}

void TForm1::PaintMarker(int side, int column, int row)
{
    Image1->PaintMarker(side, column, row);
}

void TForm1::ShowCounts(int green, int white)
{
    Edit2->setText(QString::number(green));
    Edit3->setText(QString::number(white));
    if (spokenMove_.isEmpty())
        return;
    QString spoken = spokenMove_.arg(green).arg(white);
    // The other side moves next, unless the game is over: the result follows.
    const int mover = game_.Turn();
    if (green > 0 && white > 0 && green + white < CellCount)
        spoken += texts::SpokenTurn.arg(SideName(-mover));
    spokenMove_.clear();
    Speak(spoken);
}

void TForm1::ShowOutcome(Outcome outcome)
{
    switch (outcome) {
    case Outcome::WhiteWins: Edit4->setText(texts::WhiteWins); break;
    case Outcome::GreenWins: Edit4->setText(texts::GreenWins); break;
    case Outcome::Draw: Edit4->setText(texts::Draw); break;
    case Outcome::None: return;
    }
    // A wipe-out shows its result twice, around the pass it causes: it is
    // spoken the first time only.
    if (Edit4->text() != spokenOutcome_) {
        spokenOutcome_ = Edit4->text();
        Speak(spokenOutcome_);
    }
}

void TForm1::ClearScore()
{
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    spokenOutcome_.clear();
}

void TForm1::ClearTurnText()
{
    Edit1->clear();
}

void TForm1::EnableUndo(bool enabled)
{
    // Disabling the focused 戻る would pass the focus on to スタート, where
    // the next Space or Enter throws the game away: the board takes it.
    if (!enabled && focusWidget() == Button3)
        Image1->setFocus(Qt::OtherFocusReason);
    Button3->setEnabled(enabled);
}

void TForm1::NotifyPass()
{
    // The notice's text names no side: the spoken pass does.
    const int passing = game_.Turn();
    Speak(texts::SpokenPass.arg(SideName(passing), SideName(-passing)));
    SpeakNow();  // before the notice takes the reader's attention
    QMessageBox box(QMessageBox::NoIcon, texts::PassCaption, texts::PassText, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("PassNotice"));
    // Some themes put a stock icon on dialog buttons; the notice shows none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    // A click on the game window while the notice is open activates the
    // game window, which takes no keys now: the activation goes on to the
    // notice, so Return and Space still answer it. Qt does this itself on
    // X11; a Wayland compositor activates whatever was clicked, and may
    // refuse to hand the activation on (mutter does), so the notice also
    // takes its keys while the game window has them.
    connect(qApp, &QGuiApplication::focusWindowChanged, &box, [this, &box](QWindow* focused) {
        if (focused && focused == windowHandle() && box.isVisible())
            box.activateWindow();
    });
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto* answer = new QShortcut(QKeySequence(key), &box);
        answer->setContext(Qt::ApplicationShortcut);
        connect(answer, &QShortcut::activated, box.button(QMessageBox::Ok), &QAbstractButton::click);
    }
    box.exec();
    // The form was active before the notice and is again, with the focus
    // where it was, even where no window manager hands activation back.
    // Asked once the notice is gone: an activation request reads the
    // window that last had the focus, and the notice's may be half torn
    // down until then.
    QMetaObject::invokeMethod(this, [this] { ActivateAfterNotice(); }, Qt::QueuedConnection);
}

void TForm1::ActivateAfterNotice()
{
    if (isActiveWindow() || !isVisible() || QApplication::activeModalWidget())
        return;
    // Qt's Wayland activation asks the focus window's platform window for
    // its surface; a focus window without one would crash it.
    const QWindow* focused = QGuiApplication::focusWindow();
    if (focused && !focused->handle())
        return;
    activateWindow();
}

}  // namespace wixa
