// A soak of the real main form: a long random stream of mouse events over and
// far around the board, with Start and Undo clicks, key presses (the board's
// cursor keys, Enter, Space, Tab and the standard keys), screen-reader
// cell actions, and text typed into the fields with a screen reader's text
// questions about it mixed in. After every event the form's state must still make
// sense. Meant for the sanitizer build, where any stray read or write stops
// the run.
//
// WIXA_SOAK_SEED replays a run; WIXA_SOAK_EVENTS sets its length.
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "app/application.h"
#include "form_driver.h"
#include "window/main_form.h"

namespace wixa::test::main_form_soak {

namespace {

unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

BoardCells StartPosition()
{
    BoardCells board{};
    board[3][3] = board[4][4] = Green;
    board[4][3] = board[3][4] = White;
    return board;
}

int Failures = 0;

void Check(bool ok, unsigned long event, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "event %lu: %s\n", event, what);
    ++Failures;
}

}  // namespace

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    const unsigned long seed = EnvNumber("WIXA_SOAK_SEED", std::random_device{}());
    const unsigned long events = EnvNumber("WIXA_SOAK_EVENTS", 100000);
    std::printf("soak seed %lu, %lu events (replay with WIXA_SOAK_SEED=%lu)\n", seed, events, seed);
    std::fflush(stdout);

    TForm1 form;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        std::fprintf(stderr, "the form did not become active\n");
        return 1;
    }
    auto* image = form.findChild<BoardImage*>(QStringLiteral("Image1"));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* undo = form.findChild<QPushButton*>(QStringLiteral("Button3"));
    auto* greenCount = form.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* whiteCount = form.findChild<QLineEdit*>(QStringLiteral("Edit3"));
    auto* close = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    if (!image || !start || !undo || !greenCount || !whiteCount || !close) {
        std::fprintf(stderr, "the form lacks a control\n");
        return 1;
    }

    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    unsigned long event = 0;
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto anywhere = [&] { return std::uniform_int_distribution<int>(-500, 1000)(random); };
    auto onBoard = [&] { return std::uniform_int_distribution<int>(0, 402)(random); };
    auto onCell = [&] { return std::uniform_int_distribution<int>(-20, 20)(random); };
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    auto anyButton = [&] { return buttons[std::uniform_int_distribution<int>(0, 2)(random)]; };
    struct KeyPress {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyPress keys[] = {
        {Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Home, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Q, Qt::ControlModifier},
    };
    auto anyKey = [&] { return keys[std::uniform_int_distribution<std::size_t>(0, std::size(keys) - 1)(random)]; };

    // Text a player may type into a field: spaces, digits, letters,
    // punctuation, full-width and combining characters, emoji.
    const QString pieces[] = {
        QStringLiteral(" "), QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("a"),
        QStringLiteral("."), QStringLiteral("　"), QStringLiteral("緑"), QStringLiteral("：,"),
        QStringLiteral("e\u0301"), QStringLiteral("\U0001F600"), QStringLiteral("\U0001F44D\U0001F3FD"),
    };
    // Each piece is committed as an input method commits what was typed.
    auto typeInto = [&](QLineEdit* field) {
        for (int count = std::uniform_int_distribution<int>(0, 6)(random); count > 0; --count) {
            QInputMethodEvent commit;
            commit.setCommitString(pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)]);
            QCoreApplication::sendEvent(field, &commit);
        }
    };
    const QAccessible::TextBoundaryType boundaries[] = {
        QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
    };
    const QList<QLineEdit*> fields = form.findChildren<QLineEdit*>();
    // Types into a field and asks what a screen reader reading by character,
    // word or line asks, at any offset; every answer must lie in the text.
    // The typing is then taken back, so the counts stay checkable.
    auto typeAndAsk = [&] {
        QLineEdit* field = fields[std::uniform_int_distribution<qsizetype>(0, fields.size() - 1)(random)];
        const QString before = field->text();
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(std::uniform_int_distribution<int>(0, int(before.size()))(random));
        typeInto(field);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(field)->textInterface();
        const QString typed = field->text();
        const int length = int(typed.size());
        for (int question = 0; question < 8; ++question) {
            const int offset = std::uniform_int_distribution<int>(-3, length + 3)(random);
            const QAccessible::TextBoundaryType boundary =
                boundaries[std::uniform_int_distribution<std::size_t>(0, std::size(boundaries) - 1)(random)];
            int start = 0, end = 0;
            QString answer;
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0: answer = text->textBeforeOffset(offset, boundary, &start, &end); break;
            case 1: answer = text->textAtOffset(offset, boundary, &start, &end); break;
            default: answer = text->textAfterOffset(offset, boundary, &start, &end); break;
            }
            Check((start == -1 && end == -1 && answer.isEmpty()) ||
                      (0 <= start && start <= end && end <= length && answer == typed.mid(start, end - start)),
                  event, "a text question about a field was answered outside its text");
        }
        field->setText(before);
    };

    // Behind an open pass notice, every route into the game that modality
    // does not block is tried, and none may change it: buttons and cells
    // pressed by a screen reader, buttons clicked from code, presses sent
    // straight to the board, the shortcuts' actions.
    // A screen reader's press of a button animates the click: the button's
    // own timer clicks it once, after the last such press, even if the button
    // was clicked from code meanwhile. Those clicks are awaited by name.
    QPushButton* const controls[] = {start, undo, close};
    std::set<QAbstractButton*> animating;
    bool clickingFromCode = false;
    for (QPushButton* control : controls) {
        QObject::connect(control, &QAbstractButton::clicked, [&animating, &clickingFromCode, control] {
            if (!clickingFromCode)
                animating.erase(control);
        });
    }
    auto meddle = [&] {
        const QStringList before = SeenByAPlayer(&form);
        for (int i = 0; i < 6; ++i) {
            QPushButton* control = controls[std::uniform_int_distribution<int>(0, 2)(random)];
            switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 0:
                if (control->isEnabled())
                    animating.insert(control);
                QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
                break;
            case 1:
                clickingFromCode = true;
                control->click();
                clickingFromCode = false;
                break;
            case 2: {
                const auto legal = ReadBoard(image).playable;
                const CellPos cell = legal.empty() ? CellPos{0, 0} : legal.front();
                if (chance(50))
                    Press(image, CellPoint(cell.column, cell.row), anyButton());
                else if (QAccessibleTableInterface* table =
                             QAccessible::queryAccessibleInterface(image)->tableInterface())
                    table->cellAt(cell.row, cell.column)->actionInterface()->doAction(
                        QAccessibleActionInterface::pressAction());
                break;
            }
            default: {
                const QList<QAction*> shortcuts = form.actions();
                if (!shortcuts.isEmpty())
                    shortcuts[std::uniform_int_distribution<qsizetype>(0, shortcuts.size() - 1)(random)]->trigger();
            }
            }
        }
        // Every animated click lands while the notice is still open; a screen
        // reader's press of a cell is posted, and a call posted after it runs
        // after it.
        Check(QTest::qWaitFor([&animating] { return animating.empty(); }), event,
              "a button pressed by a screen reader never clicked");
        bool reached = false;
        QMetaObject::invokeMethod(&form, [&reached] { reached = true; }, Qt::QueuedConnection);
        Check(QTest::qWaitFor([&reached] { return reached; }), event, "the event loop never ran a posted call");
        Check(SeenByAPlayer(&form) == before && form.isVisible(), event,
              "something reached the game while the pass notice was open");
    };
    BoxAnswerer answerer(meddle);
    // Keys land where the focus is. The fields would take them as typing,
    // which the program never reads, so there the key is a Tab onwards.
    auto keyTarget = [&]() -> QWidget* {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : &form;
    };

    // Undo's state as the game's rules give it: on after every move that
    // leaves an empty cell, off after Start and after an undo.
    bool undoExpected = false;
    Qt::MouseButtons held = Qt::NoButton;
    unsigned long moves = 0;

    // The board as read after each event, which is how the next one finds it.
    BoardSeen shown = ReadBoard(image);
    for (; event < events && Failures < 10; ++event) {
        const BoardCells before = shown.discs;
        bool boardEvent = true;
        bool startExpected = false;
        // A quarter of the positions aim at a legal move, so games run to
        // their end; a third fall anywhere on the board; the rest anywhere
        // from far above-left to far below-right of it.
        QPoint position(anywhere(), anywhere());
        if (chance(25)) {
            const auto& legal = shown.playable;
            if (!legal.empty()) {
                const CellPos cell = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(random)];
                position = CellPoint(cell.column, cell.row) + QPoint(onCell(), onCell());
            }
        } else if (chance(45)) {
            position = QPoint(onBoard(), onBoard());
        }
        // In thousandths: Start is rare enough for games to reach their end.
        const int kind = std::uniform_int_distribution<int>(0, 999)(random);

        if (kind < 380) {
            const Qt::MouseButton button = anyButton();
            Press(image, position, button, held);
            held |= button;
        } else if (kind < 580) {
            const Qt::MouseButton button = anyButton();
            held &= ~Qt::MouseButtons(button);
            Release(image, position, button, held);
        } else if (kind < 880) {
            MoveTo(image, position, held);
        } else if (kind < 890) {
            typeAndAsk();
            boardEvent = false;
        } else if (kind < 960) {
            DoubleClick(image, position, anyButton());
            held = Qt::NoButton;
        } else if (kind < 962) {
            QTest::mouseClick(start, Qt::LeftButton);
            undoExpected = false;
            boardEvent = false;
            startExpected = true;
        } else if (kind < 975) {
            // A screen reader's press on a cell, where the board is a table.
            QAccessibleInterface* board = QAccessible::queryAccessibleInterface(image);
            if (QAccessibleTableInterface* table = board ? board->tableInterface() : nullptr) {
                const auto& legal = shown.playable;
                const CellPos cell = legal.empty() || chance(50) ? CellPos{onBoard() % BoardSize, onBoard() % BoardSize}
                                                                 : legal.front();
                table->cellAt(cell.row, cell.column)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
            }
        } else if (kind < 995) {
            // Keys reach the active window only: a person at the keyboard
            // first brings the form back after a notice took the activation.
            if (QApplication::activeWindow() != &form) {
                form.activateWindow();
                Check(QTest::qWaitForWindowActive(&form), event, "the form did not become active again");
            }
            QWidget* target = keyTarget();
            KeyPress press = anyKey();
            if (qobject_cast<QLineEdit*>(target))
                press = {Qt::Key_Tab, Qt::NoModifier};
            const bool clicksButton = press.key == Qt::Key_Space && press.modifiers == Qt::NoModifier;
            const bool newGame = press.key == Qt::Key_N && press.modifiers == Qt::ControlModifier;
            const bool undoKey = press.key == Qt::Key_Z && press.modifiers == Qt::ControlModifier;
            if (newGame || (clicksButton && target == start)) {
                startExpected = true;
                undoExpected = false;
            }
            if ((undoKey || (clicksButton && target == undo)) && undo->isEnabled())
                undoExpected = false;
            boardEvent = target == image && !newGame && !undoKey;
            QTest::keyClick(target, press.key, press.modifiers);
            if (!form.isVisible()) {
                // 閉じる by Space, or Quit where the platform binds it: the
                // form closed as asked; open it again and go on.
                Check(target == close || press.key == Qt::Key_Q, event, "the form closed on a stray key");
                form.show();
                form.activateWindow();
                Check(QTest::qWaitForWindowActive(&form), event, "the form did not become active again");
            }
        } else {
            if (undo->isEnabled())
                undoExpected = false;
            QTest::mouseClick(undo, Qt::LeftButton);
            boardEvent = false;
        }
        // A pass notice the event opened is answered, with the meddling
        // behind it, before the next event.
        Check(NoBoxLeftOpen(), event, "a message box stayed open");
        if (event % 64 == 0)
            QCoreApplication::processEvents();  // let the board repaint now and then

        // Read as a screen reader reads it; a cell named anything but 緑, 白
        // or 空き stops the run there.
        shown = ReadBoard(image);
        const BoardCells& board = shown.discs;
        if (boardEvent && board != before) {
            ++moves;
            const DiscCounts counts = CountDiscs(board);
            if (counts.green + counts.white < CellCount)
                undoExpected = true;  // the board-filling move leaves Undo as it was
        }

        const DiscCounts counts = CountDiscs(board);
        Check(greenCount->text().isEmpty() || greenCount->text() == QString::number(counts.green), event,
              "the green count differs from the board");
        Check(whiteCount->text().isEmpty() || whiteCount->text() == QString::number(counts.white), event,
              "the white count differs from the board");
        Check(undo->isEnabled() == undoExpected, event, "Undo's state differs from the game's");
        Check(!startExpected || board == StartPosition(), event, "a Start left something but the start position");
    }

    std::printf("%lu moves played, %zu message boxes answered\n", moves, answerer.seen.size());
    for (const SeenBox& box : answerer.seen)
        Check(box.title == QStringLiteral("確認"), 0, "a message box other than the pass notice appeared");
    if (moves == 0)
        Check(false, events, "no move was ever played: the soak exercised nothing");
    std::printf("%s (seed %lu)\n", Failures == 0 ? "soak passed" : "soak FAILED", seed);
    return Failures == 0 ? 0 : 1;
}

}  // namespace wixa::test::main_form_soak
