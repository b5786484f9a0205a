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
    // application's name as caption, modal over every window. It opens and
    // returns at once, with no event loop of its own (a browser can run
    // none), and deletes itself once answered. Shown with no other window
    // left, it is the last window: answering it ends the event loop.
    static void ShowException(const std::exception& error);

    // The program's last step, once its windows are gone: returns the status
    // for main() to return, or on Wayland ends the process with it there and
    // then. Qt's Wayland teardown can hang the exit for good: an event
    // thread woken to poll for the main thread, and told to stop before it
    // looked, quits without giving back the read it was handed, and the
    // other event thread then waits on that read forever, and the main
    // thread on it (qtwayland's EventThread, 6.4 to 6.8 at least). The
    // compositor frees whatever the process held once it is gone, and
    // nothing the player can see is left by then. Leaks are looked for
    // first in a sanitizer build, as they would be at a normal exit.
    static int Finish(int status);
};

}  // namespace wixa
