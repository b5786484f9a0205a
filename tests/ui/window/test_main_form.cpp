// The main form driven as a player would: real mouse events on the board
// image and the buttons, on Qt's offscreen platform.
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <span>
#include <vector>
#include <memory>

#include "app/application.h"
#include "board/board_image.h"
#include "form_driver.h"
#include "games.h"
#include "texts/texts.h"
#include "window/main_form.h"

namespace wixa::test::main_form {

namespace {

constexpr QRgb Lime = qRgb(0, 255, 0);
constexpr QRgb WhiteRgb = qRgb(255, 255, 255);
constexpr QRgb Blue = qRgb(0, 0, 255);

using games::GreenPasses;
using games::WhiteWipedOut;

// A named game of games.txt.
std::span<const CellPos> NamedGame(const QString& name)
{
    for (const games::Named& game : games::ByName)
        if (QLatin1String(game.name.data(), qsizetype(game.name.size())) == name)
            return game.moves;
    qFatal("no game %s", qPrintable(name));
}

// Where a disc shows in a cell: off its middle, where a marker would be.
QPoint DiscPoint(int column, int row)
{
    return CellPoint(column, row) + QPoint(14, 0);
}

}  // namespace

class MainFormTest : public FormTest {
    Q_OBJECT

private:
    bool UndoEnabled() { return Control<QPushButton>("Button3")->isEnabled(); }
    void Start() { QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton); }
    void Undo() { QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton); }
    // A click on a cell; a pass notice it opens is answered before the next.
    void Play(CellPos cell, Qt::MouseButton button = Qt::LeftButton)
    {
        Click(Board(), CellPoint(cell.column, cell.row), button);
        QVERIFY2(NoBoxLeftOpen(), "a message box was left open");
    }
    QRgb CellCentre(int column, int row) { return PictureShown(Board()).pixel(CellPoint(column, row)); }
    // The discs as painted, cell by cell.
    std::vector<QRgb> Discs()
    {
        const QImage picture = PictureShown(Board());
        std::vector<QRgb> discs;
        for (int column = 0; column < BoardSize; ++column)
            for (int row = 0; row < BoardSize; ++row)
                discs.push_back(picture.pixel(DiscPoint(column, row)));
        return discs;
    }
    void Hover(QPoint position) { MoveTo(Board(), position); }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
    }
    void cleanup() { form.reset(); }

    void controlsStandAtTheirDesignedPlaces_data();
    void controlsStandAtTheirDesignedPlaces();
    void formIsBuiltAsDesigned();
    void aWholeGamePlayedWithTheMouse();
    void passThenMoveThenUndoGoesOn();
    void namedGamesEndAndUndoAsPlayersSeeThem_data();
    void namedGamesEndAndUndoAsPlayersSeeThem();
    void theTurnFieldCountsWhatAMoveUnderTheMouseWouldTurn();
    void everyMouseButtonPlays_data();
    void everyMouseButtonPlays();
    void aDoubleClickPlaysOnce();
    void positionsOffTheBoardWhileAButtonIsHeldChangeNothing();
};

void MainFormTest::controlsStandAtTheirDesignedPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");
    // A label's size follows its caption, so only its position is fixed.
    for (const DesignedControl& control : DesignedControls)
        QTest::newRow(control.name) << QString::fromLatin1(control.name) << QString::fromLatin1(control.className)
                                    << control.rect << QString::fromUtf8(control.text);
}

void MainFormTest::controlsStandAtTheirDesignedPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    // The fields are the form's own line edits, which take the focus
    // without selecting.
    if (className == QLatin1String("wixa::Field"))
        QVERIFY(control->inherits("QLineEdit"));
    QCOMPARE(control->pos(), rect.topLeft());
    // The board image holds its 403 x 403 picture in one design pixel more
    // each way, where the form shows (see BoardImage).
    if (auto* board = qobject_cast<BoardImage*>(control))
        QCOMPARE(PictureShown(board).size(), rect.size());
    else if (rect.width() > 0)
        QCOMPARE(control->size(), rect.size());
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->width() >= label->sizeHint().width());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->font().pixelSize(), 17);
        QCOMPARE(edit->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    }
}

void MainFormTest::formIsBuiltAsDesigned()
{
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("\u3000WIXAヌポカミ")));
    QVERIFY(form->windowTitle().contains(QStringLiteral("Ver.1.0")));
    QCOMPARE(form->font().pixelSize(), 12);
    QVERIFY(form->font().families().contains(QStringLiteral("IPAPGothic")));
    // The icon comes drawn at every size a desktop asks for, none scaled,
    // once the shown window's event loop runs.
    QCoreApplication::processEvents();
    const QList<QSize> iconSizes = form->windowIcon().availableSizes();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(iconSizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    QCOMPARE(form->pos(), QPoint(192, 114));

    // Created in the designed order.
    QStringList order;
    for (QObject* child : form->children())
        if (child->isWidgetType())
            order << child->objectName();
    QCOMPARE(order, (QStringList{"Image1", "Label1", "Label2", "Button1", "Button2", "Edit1", "Edit2", "Edit3",
                                 "Edit4", "Button3"}));

    // The tab order: the designed controls, then the board for the keyboard.
    QStringList tabs;
    QWidget* widget = Control<QPushButton>("Button1");
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            tabs << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != Control<QPushButton>("Button1"));
    QCOMPARE(tabs, (QStringList{"Button1", "Button2", "Edit1", "Edit2", "Edit3", "Edit4", "Button3", "Image1"}));

    // The title picture, no game, Undo off.
    QVERIFY(!UndoEnabled());
    QCOMPARE(TurnShown(), Empty);
    const QImage title = PictureShown(Board());
    QCOMPARE(title.pixel(25, 25), Blue);
    int lime = 0;
    for (int x = 101; x < 151; ++x)
        for (int y = 151; y < 201; ++y)
            lime += title.pixel(x, y) == Lime ? 1 : 0;
    QVERIFY2(lime > 20, "the lime W of the title picture");
}

void MainFormTest::aWholeGamePlayedWithTheMouse()
{
    BoxAnswerer answerer;
    Start();
    QCOMPARE(Text("Edit2"), QString());
    QVERIFY(!UndoEnabled());

    Play(WhiteWipedOut[0]);  // green (2,4) turns (3,4)
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(Text("Edit3"), QStringLiteral("1"));
    QVERIFY(UndoEnabled());
    QCOMPARE(CellCentre(2, 4), Lime);
    QCOMPARE(CellCentre(3, 4), Lime);
    QCOMPARE(CellCentre(4, 3), WhiteRgb);

    for (std::size_t i = 1; i < WhiteWipedOut.size(); ++i)
        Play(WhiteWipedOut[i]);

    QCOMPARE(Text("Edit2"), QStringLiteral("13"));
    QCOMPARE(Text("Edit3"), QStringLiteral("0"));
    QCOMPARE(Text("Edit4"), QStringLiteral("緑の勝ちです。"));
    QCOMPARE(CellCentre(1, 6), Lime);
    QVERIFY(UndoEnabled());

    // White could not answer: one pass notice, as designed.
    QCOMPARE(answerer.seen.size(), std::size_t{1});
    const SeenBox& notice = answerer.seen.front();
    QCOMPARE(notice.title, QStringLiteral("確認"));
    QCOMPARE(notice.text, QStringLiteral("打てる場所がありませんので、スキップします。"));
    QCOMPARE(notice.icon, QMessageBox::NoIcon);
    QVERIFY2(!notice.okHasIcon, "the theme's stock icon shows on the OK button");
    QCOMPARE(notice.buttonCount, 1);
    QVERIFY(notice.hasOk);
    QVERIFY(notice.applicationModal);

    // The game is over: further clicks change nothing.
    const BoardCells final = BoardRead(Board());
    for (int column = 0; column < BoardSize; ++column)
        for (int row = 0; row < BoardSize; ++row)
            Play({column, row});
    QCOMPARE(BoardRead(Board()), final);
    QCOMPARE(answerer.seen.size(), std::size_t{1});
}

void MainFormTest::passThenMoveThenUndoGoesOn()
{
    BoxAnswerer answerer;
    Start();
    for (const CellPos cell : GreenPasses)
        Play(cell);
    QCOMPARE(answerer.seen.size(), std::size_t{1});
    QCOMPARE(TurnShown(), White);
    QCOMPARE(Text("Edit2"), QStringLiteral("8"));
    QCOMPARE(Text("Edit3"), QStringLiteral("4"));
    const BoardCells passPosition = BoardRead(Board());

    Play({5, 2});  // white moves again
    QVERIFY(BoardRead(Board()) != passPosition);
    Undo();
    QCOMPARE(BoardRead(Board()), passPosition);
    QVERIFY(!UndoEnabled());
    QCOMPARE(Text("Edit1"), QString());
    QCOMPARE(Text("Edit2"), QStringLiteral("8"));
    QCOMPARE(TurnShown(), White);

    Play({5, 2});  // and the game goes on
    QVERIFY(BoardRead(Board()) != passPosition);
    QVERIFY(UndoEnabled());
}

// Every way a game ends or turns back, played from Start with the mouse:
// the counts, the result and Undo's state at the end; then, where the row
// says so, Undo, and the board as it was painted that many moves before.
void MainFormTest::namedGamesEndAndUndoAsPlayersSeeThem_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("white");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("undoEnabled");
    QTest::addColumn<int>("notices");
    QTest::addColumn<int>("undoBack");  // moves Undo takes back; 0: no Undo

    const QString whiteWins = QStringLiteral("白の勝ちです。");
    QTest::newRow("neither side can move, discs of both left")
        << "NeitherCanMove" << "15" << "44" << whiteWins << true << 1 << 0;
    QTest::newRow("the board filled; Undo goes back two") << "FullBoard" << "27" << "37" << whiteWins << true << 0 << 2;
    QTest::newRow("a wipe-out") << "WhiteWipedOut" << "13" << "0" << QStringLiteral("緑の勝ちです。") << true << 1 << 0;
    QTest::newRow("Undo of the move that forced a pass") << "GreenPasses" << "8" << "4" << "" << true << 1 << 1;
    QTest::newRow("a pass, a move, then Undo") << "GreenPassesThenWhiteMoves" << "5" << "8" << "" << true << 1 << 1;
}

void MainFormTest::namedGamesEndAndUndoAsPlayersSeeThem()
{
    QFETCH(QString, game);
    QFETCH(QString, green);
    QFETCH(QString, white);
    QFETCH(QString, result);
    QFETCH(bool, undoEnabled);
    QFETCH(int, notices);
    QFETCH(int, undoBack);

    BoxAnswerer answerer;
    Start();
    struct Shown {
        std::vector<QRgb> discs;
        QString green, white;
    };
    std::vector<Shown> shown{{Discs(), Text("Edit2"), Text("Edit3")}};
    for (const CellPos cell : NamedGame(game)) {
        Play(cell);
        shown.push_back({Discs(), Text("Edit2"), Text("Edit3")});
        QVERIFY2(shown.back().discs != shown[shown.size() - 2].discs, "a move of the game played nothing");
    }
    QCOMPARE(Text("Edit2"), green);
    QCOMPARE(Text("Edit3"), white);
    QCOMPARE(Text("Edit4"), result);
    QCOMPARE(UndoEnabled(), undoEnabled);
    QCOMPARE(int(answerer.seen.size()), notices);
    if (undoBack == 0)
        return;

    Undo();
    const Shown& before = shown[shown.size() - 1 - undoBack];
    QVERIFY2(Discs() == before.discs, "Undo did not bring back the board as it was shown");
    QCOMPARE(Text("Edit2"), before.green);
    QCOMPARE(Text("Edit3"), before.white);
    QCOMPARE(Text("Edit4"), result);  // a finished game's result stays
    QCOMPARE(Text("Edit1"), QString());
    QVERIFY(!UndoEnabled());
}

void MainFormTest::theTurnFieldCountsWhatAMoveUnderTheMouseWouldTurn()
{
    Hover(CellPoint(5, 3));
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番 ："));  // no game yet

    Start();
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番 ："));  // Start leaves it alone
    Hover(CellPoint(5, 3));
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番：\u30001"));
    Hover(CellPoint(3, 3));  // occupied
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番：\u30000"));
    Hover(CellPoint(0, 0));  // no move there
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番：\u30000"));
    Hover(QPoint(52, 176));  // no dead band for hovers: column 0, row 3
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番：\u30000"));

    Hover(CellPoint(5, 3));
    Play({5, 3});
    QCOMPARE(Text("Edit1"), QStringLiteral("緑番：\u30001"));  // a move does not write it
    Hover(CellPoint(5, 4));
    QCOMPARE(Text("Edit1"), QStringLiteral("白番：\u30001"));
    Hover(QPoint(1000, 30));  // off the board
    QCOMPARE(Text("Edit1"), QStringLiteral("白番：\u30001"));
}

void MainFormTest::everyMouseButtonPlays_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void MainFormTest::everyMouseButtonPlays()
{
    QFETCH(Qt::MouseButton, button);
    Start();
    Play({5, 3}, button);
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(CellCentre(5, 3), Lime);
}

void MainFormTest::aDoubleClickPlaysOnce()
{
    Start();
    DoubleClick(Board(), CellPoint(5, 3));
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(Text("Edit3"), QStringLiteral("1"));
    QCOMPARE(TurnShown(), White);
}

void MainFormTest::positionsOffTheBoardWhileAButtonIsHeldChangeNothing()
{
    Start();
    Play({5, 3});
    Hover(CellPoint(5, 4));
    const BoardCells before = BoardRead(Board());
    const QString turnText = Text("Edit1");

    // The left button goes down on a grid line and stays down, so the image
    // keeps getting every move and press, wherever the mouse goes.
    Press(Board(), QPoint(51, 51));
    const QPoint far[] = {{-500, -500}, {-1, 26},  {26, -1},   {407, 26},  {447, 226}, {26, 430},
                          {457, 457},   {1000, 0}, {0, 1000},  {-43, -43}, {403, 403}, {999, 999}};
    for (const QPoint position : far) {
        MoveTo(Board(), position, Qt::LeftButton);
        Press(Board(), position, Qt::RightButton, Qt::LeftButton);
        Release(Board(), position, Qt::RightButton, Qt::LeftButton);
        Press(Board(), position, Qt::MiddleButton, Qt::LeftButton);
        Release(Board(), position, Qt::MiddleButton, Qt::LeftButton);
    }
    Release(Board(), QPoint(-500, -500));

    QCOMPARE(BoardRead(Board()), before);
    QCOMPARE(Text("Edit1"), turnText);
    QCOMPARE(Text("Edit2"), QStringLiteral("4"));
    QCOMPARE(Text("Edit3"), QStringLiteral("1"));
}

namespace {

// A theme that puts stock icons on dialog buttons, as Qt's generic X11 theme
// does; the pass notice must still show a plain OK.
class IconButtonsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

int Run(int& argc, char** argv)
{
    Application app(argc, argv);
    QApplication::setStyle(new IconButtonsStyle);
    MainFormTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::main_form

#include "test_main_form.moc"
