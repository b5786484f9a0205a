#include <exception>

#include "app/application.h"
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "texts/embedded_fonts.h"
#include "window/main_form.h"

int main(int argc, char** argv)
{
    // Read before the application exists, so --help and --version answer in
    // a terminal with no display, and a wrong option opens no window.
    const QStringList arguments = wixa::ArgumentList(argc, argv);
    if (const auto answer = wixa::ReadCommandLine(arguments)) {
        wixa::Print(*answer);
        return answer->exitCode;
    }
    // Qt settles its platform when the application object is made.
    wixa::RequestPlatform(arguments);

    wixa::Application app(argc, argv);
    wixa::RegisterEmbeddedFonts();
    try {
        wixa::TForm1 Form1;
        Form1.show();
        app.exec();
    } catch (const std::exception& error) {
        // No form is left: the message is all there is to show, until the
        // player has answered it.
        wixa::Application::ShowLastException(error);
    }
    // The form is gone; what is left is Qt's own teardown.
    return wixa::Application::Finish(0);
}
