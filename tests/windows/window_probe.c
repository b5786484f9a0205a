/* What Windows says of the visible top-level windows, for the tests that
 * play wixa under Wine. It answers each line read on its input, "list",
 * with one line a window, as
 *
 *   HWND PID OUTER-X OUTER-Y OUTER-W OUTER-H CLIENT-X CLIENT-Y CLIENT-W CLIENT-H TITLE
 *
 * with the outer rectangle (the frame as drawn: the desktop composer's
 * extended frame bounds, which leave out borders Windows 10 and 11 keep
 * invisible) and the client area on the screen and the title in UTF-8,
 * then a line "end". "clipboard" answers with the clipboard's text, its
 * line breaks as spaces, and "mark" puts a text of its own there, for a
 * test to see a copy replace it; each answer ends with "end". It ends with
 * its input. One process answers them all: Wine takes seconds to start a
 * program. Built with MinGW-w64 by the Windows test step, run in the same
 * Wine prefix and desktop as the game. */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <dwmapi.h>

static BOOL CALLBACK Report(HWND window, LPARAM unused)
{
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t title[256];
    char utf8[1024];
    GetWindowTextW(window, title, 256);
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, NULL, NULL);
    RECT outer, client;
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &outer, sizeof outer)))
        GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    printf("%#llx %lu %ld %ld %ld %ld %ld %ld %ld %ld %s\n", (unsigned long long)(UINT_PTR)window, process,
           outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, corner.x, corner.y,
           client.right, client.bottom, utf8);
    return TRUE;
}

static const wchar_t Mark[] = L"window_probe's mark";

static void PrintClipboard(void)
{
    if (!OpenClipboard(NULL))
        return;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* text = data ? GlobalLock(data) : NULL;
    if (text) {
        char utf8[4096];
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
        for (char* c = utf8; *c; ++c) {
            if (*c == '\r' || *c == '\n')
                *c = ' ';
        }
        printf("text %s\n", utf8);
        GlobalUnlock(data);
    }
    CloseClipboard();
}

static void MarkClipboard(void)
{
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, sizeof Mark);
    if (!copy || !OpenClipboard(NULL))
        return;
    memcpy(GlobalLock(copy), Mark, sizeof Mark);
    GlobalUnlock(copy);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, copy);
    CloseClipboard();
}

int main(void)
{
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "clipboard", 9) == 0)
            PrintClipboard();
        else if (strncmp(line, "mark", 4) == 0)
            MarkClipboard();
        else
            EnumWindows(Report, 0);
        printf("end\n");
        fflush(stdout);
    }
    return 0;
}
