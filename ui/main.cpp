#include <exception>

#include "application.h"
#include "main_form.h"

int main(int argc, char** argv)
{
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
