// The board image on a scaled screen, as the screen shows it: run once for
// each ratio with QT_SCALE_FACTOR on Qt's offscreen platform. The widget
// shows the picture painted at the device ratio, to its last border pixel,
// and the keyboard cursor lands on device pixels by the same edge rule as
// the picture, never on a grid line or the border.
#include <QApplication>
#include <QTest>

#include "board/board_canvas.h"
#include "board/board_geometry.h"
#include "board/board_image.h"

namespace wixa::test::scaled_board {

class ScaledBoardTest : public QObject {
    Q_OBJECT

private:
    static QImage Shown(BoardImage& board)
    {
        QImage shown = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1);  // read in device pixels
        return shown;
    }
    static int Count(const QImage& image, const QRect& area, QRgb colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) == colour;
        return count;
    }

private slots:
    void theScreenShowsThePicturePaintedAtItsRatioToItsLastPixel()
    {
        BoardImage board;
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        const qreal ratio = board.devicePixelRatioF();
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        board.PaintBoard();
        board.PaintDisc(Green, 0, 0);
        board.PaintDisc(White, 7, 7);
        board.PaintMarker(Green, 3, 4);
        board.clearFocus();  // no cursor over the picture
        BoardCanvas painted(ratio);
        painted.PaintBoard();
        painted.PaintDisc(Green, 0, 0);
        painted.PaintDisc(White, 7, 7);
        painted.PaintMarker(Green, 3, 4);
        const QImage picture = painted.Image().convertToFormat(QImage::Format_RGB32);
        const QImage shown = Shown(board);
        QVERIFY(shown.width() >= picture.width() && shown.height() >= picture.height());
        QCOMPARE(shown.copy(picture.rect()), picture);
        // The border's last device column and row are there, black.
        const int last = DeviceEdge(BoardSide, ratio) - 1;
        QCOMPARE(shown.pixel(last, DeviceEdge(75, ratio)), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(DeviceEdge(75, ratio), last), qRgb(0, 0, 0));
    }

    void theCursorNeverCoversALine_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("a1, by the top and left border") << 0 << 0;
        QTest::newRow("d4, round a disc") << 3 << 3;
        QTest::newRow("h8, by the bottom and right border") << 7 << 7;
    }

    void theCursorNeverCoversALine()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        BoardImage board;
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        const qreal ratio = board.devicePixelRatioF();
        board.PaintBoard();
        board.PaintDisc(Green, 3, 3);
        board.clearFocus();
        const QImage unfocused = Shown(board);
        board.setFocus();
        QVERIFY(board.hasFocus());
        for (int i = 0; i < column; ++i)
            QTest::keyClick(&board, Qt::Key_Right);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&board, Qt::Key_Down);
        QCOMPARE(board.Cursor(), (CellPos{column, row}));
        const QImage focused = Shown(board);
        const QRgb black = qRgb(0, 0, 0);
        const QRgb yellow = qRgb(255, 255, 0);
        const QRect picture(0, 0, DeviceEdge(BoardSide, ratio), DeviceEdge(BoardSide, ratio));
        // Not one line or border pixel is covered, anywhere.
        QCOMPARE(Count(focused, picture, black), Count(unfocused, picture, black));
        // The yellow is exactly the frame three design pixels wide just
        // inside the cell's lines, each edge on ceil(e * ratio).
        const QPoint corner(CellPitch * column, CellPitch * row);
        const QRect frame = DeviceRect(QRect(corner + QPoint(3, 3), QSize(47, 47)), ratio);
        const QRect hole = DeviceRect(QRect(corner + QPoint(6, 6), QSize(41, 41)), ratio);
        QCOMPARE(Count(focused, picture, yellow), frame.width() * frame.height() - hole.width() * hole.height());
        QCOMPARE(Count(focused, frame, yellow), Count(focused, picture, yellow));
        QCOMPARE(Count(focused, hole, yellow), 0);
    }
};

int Run(int& argc, char** argv)
{
    QApplication app(argc, argv);
    ScaledBoardTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::scaled_board

#include "test_scaled_board.moc"
