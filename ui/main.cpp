#include <exception>

#include "application.h"
#include "command_line.h"
#include "main_form.h"

int main(int argc, char** argv)
{
    // Read before the application exists, so --help and --version answer in
    // a terminal with no display, and a wrong option opens no window.
    if (const auto answer = wixa::ReadCommandLine(wixa::ArgumentList(argc, argv))) {
        wixa::Print(*answer);
        return answer->exitCode;
    }

    wixa::Application app(argc, argv);
    try {
        wixa::TForm1 Form1;
        Form1.show();
        app.exec();
    } catch (const std::exception& error) {
        wixa::Application::ShowException(error);
    }
    return 0;
}
