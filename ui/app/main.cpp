#include <exception>
#include <optional>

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
    std::optional<wixa::TForm1> Form1;
    try {
        Form1.emplace();
        Form1->show();
    } catch (const std::exception& error) {
        // No form to go on with: the message is the only window, and the
        // program ends once the player has answered it.
        wixa::Application::ShowException(error);
    }
    app.exec();
    Form1.reset();
    // The form is gone; what is left is Qt's own teardown.
    return wixa::Application::Finish(0);
}
