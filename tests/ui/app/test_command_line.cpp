// The command line: what wixa answers before any window exists, read both
// through the parser and from the real program run without a display.
#include <QProcess>
#include <QTest>

#include "app/command_line.h"

namespace wixa::test::command_line {

namespace {

// An empty expectation asks for no text at all.
bool Begins(const QString& text, const QString& expected)
{
    // startsWith() is true for every string when the prefix is empty, so without this case a row
    // that expects "" on standard error would also pass when an error had been printed.
    return expected.isEmpty() ? text.isEmpty() : text.startsWith(expected);
}

}  // namespace

// The same answers are checked at two levels: ReadCommandLine() called directly, then WIXA_PROGRAM
// started as a child process. Each _data slot fills the table for the slot it is named after, and
// QFETCH finds a column by name and type, so the two must be changed together.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void eachArgumentGetsItsAnswerAndExitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");  // the start of standard output
        QTest::addColumn<QString>("error");   // the start of standard error

        // The line break is part of the expected start, so a longer version such as "wixa 1.01"
        // would fail.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "wixa 1.0\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "wixa 1.0\n" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: wixa [options]\n" << "";
        // The value "xcb" has to be taken together with -platform. Read as an argument of its own
        // it would give exit status 2, as "game.txt" does below, and -h would go unanswered.
        QTest::newRow("-h among Qt's") << QStringList{"-platform", "xcb", "-h"} << 0 << "Usage: wixa" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "wixa: Unknown option 'bogus'.\nTry 'wixa --help'";
        QTest::newRow("unknown short") << QStringList{"-x"} << 2 << "" << "wixa: Unknown option 'x'.";
        QTest::newRow("argument") << QStringList{"game.txt"} << 2 << ""
                                  << "wixa: unexpected argument 'game.txt'.";
        // Just the program's prefix is fixed here; the wording after it is left open.
        QTest::newRow("Qt option lacks its value") << QStringList{"-platform"} << 2 << "" << "wixa: ";
    }

    void eachArgumentGetsItsAnswerAndExitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);

        const auto answer = ReadCommandLine(QStringList{"/usr/games/wixa"} + arguments);
        // QVERIFY leaves the slot when it fails, so answer is dereferenced below only when it
        // holds a value.
        QVERIFY(answer.has_value());
        QCOMPARE(answer->exitCode, exitCode);
        QVERIFY2(Begins(answer->output, output), qPrintable(answer->output));
        QVERIFY2(Begins(answer->error, error), qPrintable(answer->error));
    }

    // Qt reads these itself once the application exists: the game starts.
    void qtOptionsStartTheGame_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("-platform") << QStringList{"-platform", "offscreen"};
        QTest::newRow("--platform=") << QStringList{"--platform=wayland"};
        QTest::newRow("-style -reverse") << QStringList{"-style", "fusion", "-reverse"};
        QTest::newRow("-qwindowgeometry") << QStringList{"-qwindowgeometry", "100x100+0+0"};
    }

    void qtOptionsStartTheGame()
    {
        QFETCH(QStringList, arguments);
        // No value is the parser's way of saying that nothing needs answering and the program
        // should go on to start.
        QVERIFY(!ReadCommandLine(QStringList{"wixa"} + arguments).has_value());
    }

    // The real program, with no display at all: --help and --version answer,
    // and a wrong option fails at once instead of opening a window.
    void realProgram_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::newRow("--version") << "--version" << 0 << "wixa 1.0\n" << "";
        QTest::newRow("--help") << "--help" << 0 << "Usage: wixa [options]" << "";
        QTest::newRow("--bogus") << "--bogus" << 2 << "" << "wixa: Unknown option 'bogus'.";
    }

    void realProgram()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);

        QProcess program;
        // A default-constructed environment is empty, so the DISPLAY, WAYLAND_DISPLAY and
        // QT_QPA_PLATFORM of the session running the tests do not reach the child.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(WIXA_PROGRAM), {argument});
        // This is false after ten seconds and also when the program could not be started, so a
        // child that sat in an event loop would fail here.
        QVERIFY(program.waitForFinished(10000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(Begins(out, output), qPrintable(out));
        QVERIFY2(Begins(err, error), qPrintable(err));
    }
};

int Run(int& argc, char** argv)
{
    // No application object is made here: the child process is awaited by blocking, without an
    // event loop. The result of qExec() is zero when all tests passed.
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace wixa::test::command_line

#include "test_command_line.moc"
