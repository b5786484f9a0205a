/*
 * Turns the process arguments into either an answer to print or nothing, which lets the game
 * start. ReadCommandLine() teaches a parser the game's two options and Qt's own, then checks the
 * result in a fixed order. It neither prints nor exits: main() gives the answer to Print() and
 * returns its exit code. No step needs an application object.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace wixa {

namespace {

constexpr int UsageError = 2;

// Options the Qt libraries read themselves. They are accepted here and left
// in argv for QApplication, which removes them before the game sees argv.
struct QtOption {
    // Without the leading dash, as QCommandLineOption wants it.
    const char* name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"name", true}, {"visual", true}, {"ncols", true},
    {"cmap", true}, {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true},
    {"reverse", false}, {"nograb", false}, {"dograb", false}, {"sync", false}, {"widgetcount", false},
};

QString ProgramName(const QStringList& arguments)
{
    // "/usr/games/wixa" gives "wixa"; an empty list or an empty first argument falls through to
    // the fixed name.
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("wixa") : name;
}

QString HelpText(const QCommandLineParser& parser, const QString& program)
{
    // Without an application object the parser cannot know the program's
    // name, so it leaves a placeholder for it.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    text += QStringLiteral("\nQt's own options, such as -platform, -style and -reverse, work as in every Qt program.\n"
                           "See wixa(6) for how to play.\n");
    return text;
}

}  // namespace

std::optional<CommandLineAnswer> ReadCommandLine(const QStringList& arguments)
{
    const QString program = ProgramName(arguments);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("WIXA (WIXAヌポカミ): Reversi for two players sharing one mouse at one window."));
    // Qt's options are words after a single dash, not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const QtOption& qtOption : QtOptions) {
        // A non-empty value name is what makes the parser take the next word as the option's
        // value. Without it, "-style fusion" would leave "fusion" behind as a positional argument
        // and end in a usage error.
        QCommandLineOption option(QString::fromLatin1(qtOption.name), QString(),
                                  qtOption.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const auto usageError = [&](const QString& message) {
        // Both texts go into one arg() call, so a "%1" typed by the user and quoted in the message
        // is not itself replaced.
        return CommandLineAnswer{UsageError, QString(),
                                 QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message)};
    };
    // parse() only reports a failure, where process() would print and exit by itself. A bad option
    // is caught before help is looked at, so "--help --bogus" is a usage error.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help wins over version when both are given, and either wins over a stray argument: "wixa
    // --version foo" prints the version with status 0, while "wixa foo" gives status 2.
    if (parser.isSet(help))
        return CommandLineAnswer{0, HelpText(parser, program), QString()};
    if (parser.isSet(version))
        return CommandLineAnswer{0, QStringLiteral("%1 %2\n").arg(program, QStringLiteral(WIXA_VERSION)), QString()};
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    return std::nullopt;
}

QStringList ArgumentList(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(const CommandLineAnswer& answer)
{
    // An answer fills one of its two texts, and writing the empty one puts nothing on its stream.
    std::fputs(answer.output.toLocal8Bit().constData(), stdout);
    std::fputs(answer.error.toLocal8Bit().constData(), stderr);
}

}  // namespace wixa
