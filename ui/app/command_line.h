#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wixa {

// What the command line asks for before any window exists: the answer to
// --help or --version, or a usage error. Qt's own options (-platform, -style,
// -reverse ...) pass through for QApplication to take.
struct CommandLineAnswer {
    int exitCode = 0;
    QString output;  // for standard output
    QString error;   // for standard error
};

// Nothing when the game should start; otherwise what to print and the exit
// status, without a window. `arguments` starts with the program's path.
std::optional<CommandLineAnswer> ReadCommandLine(const QStringList& arguments);

// The process arguments as Qt strings, in the locale's encoding.
QStringList ArgumentList(int argc, const char* const* argv);

// Prints the answer to standard output and standard error.
void Print(const CommandLineAnswer& answer);

}  // namespace wixa
