// The window tests' one program. Its first argument names the suite to run,
// and ctest starts each suite in a process of its own with its own
// environment (a platform, a scale, a bus), as when each was a program of its
// own. One program builds far faster than a dozen: every suite parses the
// same Qt headers and links the same libraries.
#include <cstdio>
#include <string_view>

namespace wixa::test {
namespace cell_from_point { int Run(int& argc, char** argv); }
namespace command_line { int Run(int& argc, char** argv); }
namespace exception_box { int Run(int& argc, char** argv); }
namespace font_fallback { int Run(int& argc, char** argv); }
namespace form_scale { int Run(int& argc, char** argv); }
namespace keys_and_screen_readers { int Run(int& argc, char** argv); }
namespace main_form { int Run(int& argc, char** argv); }
namespace main_form_soak { int Run(int& argc, char** argv); }
namespace platform_choice { int Run(int& argc, char** argv); }
namespace scaled_board { int Run(int& argc, char** argv); }
namespace text_questions { int Run(int& argc, char** argv); }
namespace touch { int Run(int& argc, char** argv); }
namespace wayland_game { int Run(int& argc, char** argv); }
}  // namespace wixa::test

namespace {

struct Suite {
    std::string_view name;
    int (*run)(int& argc, char** argv);
};

namespace suites = wixa::test;
constexpr Suite Suites[] = {
    {"cell_from_point", suites::cell_from_point::Run},
    {"command_line", suites::command_line::Run},
    {"exception_box", suites::exception_box::Run},
    {"font_fallback", suites::font_fallback::Run},
    {"form_scale", suites::form_scale::Run},
    {"keys_and_screen_readers", suites::keys_and_screen_readers::Run},
    {"main_form", suites::main_form::Run},
    {"main_form_soak", suites::main_form_soak::Run},
    {"platform_choice", suites::platform_choice::Run},
    {"scaled_board", suites::scaled_board::Run},
    {"text_questions", suites::text_questions::Run},
    {"touch", suites::touch::Run},
    {"wayland_game", suites::wayland_game::Run},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const Suite& suite : Suites) {
            if (suite.name == argv[1]) {
                // The suite sees the program's name, then its own arguments
                // (a QTest function, -v2 ...), as a program of its own would.
                argv[1] = argv[0];
                int suiteArgc = argc - 1;
                return suite.run(suiteArgc, argv + 1);
            }
        }
    }
    std::fprintf(stderr, "usage: %s SUITE [ARGUMENT...]\nsuites:", argc > 0 ? argv[0] : "window_tests");
    for (const Suite& suite : Suites)
        std::fprintf(stderr, " %.*s", static_cast<int>(suite.name.size()), suite.name.data());
    std::fprintf(stderr, "\n");
    return 2;
}
