#pragma once

#include <QApplication>

#include <exception>

namespace wixa {

// The application object. An exception that escapes an event handler is
// caught here and shown in the standard error box, and the program carries
// on: Qt cannot carry an exception through its event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard exception display: the text, OK and a stop icon, with the
    // application's name as caption.
    static void ShowException(const std::exception& error);
};

}  // namespace wixa
