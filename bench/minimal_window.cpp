// wixa-floor: the least a Qt Widgets program does to show a titled window.
// bench/startup starts it beside wixa so wixa's start-up time and memory are
// read against what Qt itself costs on the same machine and display.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("wixa-floor"));
    // About the game window's client size, so both programs map and fill a
    // window of the same area.
    window.resize(411, 480);
    window.show();
    return app.exec();
}
