#include "window/main_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "access/announcer.h"
#include "access/board_accessible.h"
#include "access/field.h"
#include "board/board_image.h"
#include "texts/fonts.h"
#include "texts/texts.h"
#include "window/form_layout.h"
#include "window/pass_notice.h"
#include "window/window_icon.h"
#include "window/window_placement.h"
#include "window/window_system.h"

#include <type_traits>
#include <utility>

namespace wixa {

namespace {

// The controls as designed, in the form's client area, in pixels.
constexpr QPoint Image1Position{8, 40};
constexpr QPoint Label1Position{42, 456};
constexpr QPoint Label2Position{130, 456};
constexpr QRect Button1Rect{8, 8, 75, 25};
constexpr QRect Button2Rect{336, 8, 75, 25};
constexpr QRect Edit1Rect{140, 8, 97, 25};
constexpr QRect Edit2Rect{72, 452, 41, 25};
constexpr QRect Edit3Rect{160, 452, 41, 25};
constexpr QRect Edit4Rect{232, 452, 145, 25};
constexpr QRect Button3Rect{246, 8, 41, 25};

template <typename Widget>
Widget* MakeControl(QWidget* form, const char* name)
{
    auto* widget = new Widget(form);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* MakeEdit(QWidget* form, FormLayout* layout, const char* name, const QRect& rect, const QString& text)
{
    auto* edit = MakeControl<Field>(form, name);
    layout->AddControl(edit, rect, EditFontPixels);
    edit->setText(text);
    return edit;
}

QPushButton* MakeButton(QWidget* form, FormLayout* layout, const char* name, const QRect& rect,
                        const QString& caption)
{
    auto* button = MakeControl<QPushButton>(form, name);
    layout->AddControl(button, rect, FormFontPixels);
    button->setText(caption);
    return button;
}

// Calls a handler with a signal's arguments, or with none where it takes
// none (a click's checked state). A template of its own, so that a
// compiler checks each call only where it is made: clang checks a
// non-dependent call in a generic lambda at once, even in the branch an
// if constexpr discards.
template <typename Handler, typename... Arguments>
void CallWith(Handler& handler, Arguments... arguments)
{
    if constexpr (std::is_invocable_v<Handler&, Arguments...>)
        handler(arguments...);
    else
        handler();
}

// Every way into the game (buttons by mouse, keys or a screen reader's
// action, shortcuts, board presses) passes here. While a modal box such as
// the pass notice is open, the game is in the middle of a move: nothing may
// reach it until the box is answered.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler](auto... arguments) -> void {
        if (QApplication::activeModalWidget())
            return;
        CallWith(handler, arguments...);
    };
}

QLabel* MakeLabel(QWidget* form, FormLayout* layout, const char* name, QPoint position, const QString& caption)
{
    auto* label = MakeControl<QLabel>(form, name);
    label->setText(caption);
    layout->AddLabel(label, position, FormFontPixels);
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), game_(*this), narration_(game_, [this](const QString& text) { Announce(Image1, text); })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(texts::Caption);
    // The form's own font stays at its designed size; the controls, and
    // the pass notice, take theirs at the form's scale from the layout.
    setFont(JapaneseFont(FormFontPixels));
    placement_ = new WindowPlacement(this);
    auto* layout = layout_ = new FormLayout(this, placement_->DesignedClientSize());
    connect(placement_, &WindowPlacement::designedClientSizeChanged, layout, &FormLayout::SetDesignedClientSize);

    Image1 = MakeControl<BoardImage>(this, "Image1");
    // The board sizes itself to the scale, which the layout alone decides.
    connect(layout, &FormLayout::scaleSet, Image1, &BoardImage::SetScale);
    layout->AddSelfSized(Image1, Image1Position);
    Label1 = MakeLabel(this, layout, "Label1", Label1Position, texts::GreenLabel);
    Label2 = MakeLabel(this, layout, "Label2", Label2Position, texts::WhiteLabel);
    Button1 = MakeButton(this, layout, "Button1", Button1Rect, texts::Start);
    Button2 = MakeButton(this, layout, "Button2", Button2Rect, texts::Close);
    Edit1 = MakeEdit(this, layout, "Edit1", Edit1Rect, texts::TurnFieldAtStart);
    Edit2 = MakeEdit(this, layout, "Edit2", Edit2Rect, QString());
    Edit3 = MakeEdit(this, layout, "Edit3", Edit3Rect, QString());
    Edit4 = MakeEdit(this, layout, "Edit4", Edit4Rect, QString());
    Button3 = MakeButton(this, layout, "Button3", Button3Rect, texts::Undo);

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
    FollowBoard(Image1);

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
    // Full screen by the platform's key, and by F11 everywhere: Qt's
    // generic X11 and Wayland themes name none. Escape leaves it, and does
    // nothing at other times.
    auto* fullScreen = AddShortcut(QKeySequence::FullScreen, [this] { placement_->ToggleFullScreen(); });
    if (OffersKey(QKeySequence::FullScreen) && !fullScreen->shortcuts().contains(QKeySequence(Qt::Key_F11)))
        fullScreen->setShortcuts(fullScreen->shortcuts() << QKeySequence(Qt::Key_F11));
    leaveFullScreen_ = AddShortcut(QKeySequence::Cancel, [this] { placement_->LeaveFullScreen(); });
    leaveFullScreen_->setEnabled(false);

    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
    connect(Image1, &BoardImage::pressed, this,
            Guarded([this](std::optional<CellPos> cell) { Image1MouseDown(cell); }));
    connect(Image1, &BoardImage::hovered, this,
            Guarded([this](std::optional<CellPos> cell) { Image1MouseMove(cell); }));
    connect(Image1, &BoardImage::lifted, this, Guarded([this](std::optional<CellPos> cell) { Image1TouchUp(cell); }));
    connect(Image1, &BoardImage::cellActivated, this, Guarded([this](CellPos cell) { PlayCell(cell); }));
    connect(Image1, &BoardImage::cursorMoved, this, Guarded([this](CellPos cell) { ShowTurnText(cell); }));

    // The title picture until the first Start; no game is set up before it.
    Image1->PaintSplash();
    Button3->setEnabled(false);
    // The window opens with スタート focused, the first control in the tab
    // order, so Space or Enter starts a game.
    Button1->setFocus(Qt::OtherFocusReason);
    KeepKeyboardFocus(Button1);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The icon's eight sizes take longer to read and hand to the window
    // system than the rest of start-up; the window shows first, and the
    // icon follows.
    if (!iconRequested_) {
        iconRequested_ = true;
        AfterFirstFrame(this, [this] { setWindowIcon(WindowIcon()); });
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && leaveFullScreen_)
        leaveFullScreen_->setEnabled(isFullScreen());
}

template <typename Handler>
QAction* TForm1::AddShortcut(QKeySequence::StandardKey key, Handler handler)
{
    auto* action = new QAction(this);
    // Where the platform keeps a key for itself the action is there, keyless.
    if (OffersKey(key))
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, Guarded(handler));
    addAction(action);
    return action;
}

void TForm1::Button1Click()
{
    game_.StartGame();
}

void TForm1::Button2Click()
{
    CloseProgramWindow(this);
}

void TForm1::Button3Click()
{
    game_.UndoMove();
}

void TForm1::Image1MouseDown(std::optional<CellPos> cell)
{
    // Any button plays; a double click's second press lands on the cell the
    // first has just filled and is ignored by the game. A press on a grid
    // line's dead band does nothing.
    if (cell)
        PlayCell(*cell);
}

void TForm1::Image1TouchUp(std::optional<CellPos> cell)
{
    if (!cell)
        return;
    // A mouse's next small move brings the turn field up to date after a
    // move; a lifted finger makes none, and the field would go on naming
    // the side that has just moved (or, until the pass is answered, the
    // side that passes).
    PlayCell(*cell, [this, cell = *cell] { ShowTurnText(cell); });
}

void TForm1::PlayCell(CellPos cell, std::function<void()> then)
{
    narration_.Pressed(cell);
    game_.PlayAt(cell.column, cell.row);
    pressDone_ = [this, then = std::move(then)] {
        narration_.PressDone();
        if (then)
            then();
    };
    // A move that makes a side pass is over once the notice is answered.
    if (!game_.AwaitingPass())
        std::exchange(pressDone_, nullptr)();
}

void TForm1::PassAnswered()
{
    game_.PassConfirmed();
    // The turn has moved on with no disc painted: the board's table names
    // anew the cells the side now to move may play.
    emit Image1->changed();
    if (pressDone_)
        std::exchange(pressDone_, nullptr)();
}

void TForm1::Image1MouseMove(std::optional<CellPos> cell)
{
    if (cell)
        ShowTurnText(*cell);
}

// The side to move, with what a move at the cell would turn.
void TForm1::ShowTurnText(CellPos cell)
{
    const int turn = game_.Turn();
    if (turn == Empty)
        return;  // no game yet: the field keeps its designed text
    const int count = TotalFlips(game_.Board(), turn, cell.column, cell.row);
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
    narration_.CountsShown(green, white);
    TellGameUnderWay(true);
}

void TForm1::ShowOutcome(Outcome outcome)
{
    switch (outcome) {
    case Outcome::WhiteWins: Edit4->setText(texts::WhiteWins); break;
    case Outcome::GreenWins: Edit4->setText(texts::GreenWins); break;
    case Outcome::Draw: Edit4->setText(texts::Draw); break;
    case Outcome::None: return;
    }
    narration_.ResultShown(Edit4->text());
    TellGameUnderWay(false);
}

void TForm1::ClearScore()
{
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    narration_.ScoreCleared();
    TellGameUnderWay(false);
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
    // The notice's text names no side: the narration does, first.
    narration_.PassComing();
    OpenPassNotice(this, layout_->Scale(), [this] { PassAnswered(); });
}

}  // namespace wixa
