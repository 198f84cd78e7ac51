// pado-boxcontrols: the controls of a box on the screen, read from outside, for
// the Windows tests under Wine. A box's buttons and texts are child windows
// that Wine draws into the box's one X window, so the X tools see none of
// them; this program asks Windows for them, as another process may.
//
//   pado-boxcontrols TITLE
//
// Finds the visible dialog box (window class "#32770") titled exactly TITLE
// and prints one line for each of its visible controls, in the order they
// stand on the screen: top to bottom, and left to right along a row. Each
// line holds, separated by tabs, the control's window class, its left and top
// edges on the screen, its state ("default" for the push button that Return
// presses, "focus" for the control with the keyboard focus, "default,focus"
// for both, "-" for neither) and its text, with line breaks written as "\n".
// Exits with status 1, printing nothing, when no such box is shown.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Control {
    HWND hwnd;
    std::wstring windowclass;
    RECT rect;
    std::string state;
    std::wstring text;
};

struct Search {
    const wchar_t* title;
    HWND box;
};

std::wstring windowtext(HWND hwnd) {
    // GetWindowTextW reads another process's controls from what Windows
    // keeps of them, without sending them a message that could wait on a
    // busy box.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring classname(HWND hwnd) {
    wchar_t name[256];
    int length = GetClassNameW(hwnd, name, 256);
    return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

BOOL CALLBACK findbox(HWND hwnd, LPARAM parameter) {
    Search& search = *reinterpret_cast<Search*>(parameter);
    if (IsWindowVisible(hwnd) && classname(hwnd) == L"#32770" && windowtext(hwnd) == search.title) {
        search.box = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK addcontrol(HWND hwnd, LPARAM parameter) {
    auto& controls = *reinterpret_cast<std::vector<Control>*>(parameter);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    Control control;
    control.hwnd = hwnd;
    control.windowclass = classname(hwnd);
    GetWindowRect(hwnd, &control.rect);
    control.text = windowtext(hwnd);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if (control.windowclass == L"Button" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        control.state = "default";
    controls.push_back(control);
    return TRUE;
}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return "";
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The text on one line: a box's line breaks as "\n", a carriage return
// before one dropped, a tab as "\t".
std::string oneline(const std::wstring& text) {
    std::string out;
    for (char c : utf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c != '\r')
            out += c;
    }
    return out;
}

} // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 2) {
        std::fprintf(stderr, "usage: pado-boxcontrols TITLE\n");
        return 2;
    }
    Search search{arguments[1], nullptr};
    EnumWindows(findbox, reinterpret_cast<LPARAM>(&search));
    LocalFree(arguments);
    if (!search.box)
        return 1;

    std::vector<Control> controls;
    EnumChildWindows(search.box, addcontrol, reinterpret_cast<LPARAM>(&controls));
    // The focus of the box's own thread: GetFocus would tell this program's.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    HWND focus = nullptr;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(search.box, nullptr), &thread))
        focus = thread.hwndFocus;
    for (Control& control : controls) {
        if (control.hwnd == focus)
            control.state += control.state.empty() ? "focus" : ",focus";
    }

    // Lines end in "\n" alone, for the shell scripts that read them.
    _setmode(_fileno(stdout), _O_BINARY);
    std::stable_sort(controls.begin(), controls.end(), [](const Control& a, const Control& b) {
        if (a.rect.top != b.rect.top)
            return a.rect.top < b.rect.top;
        return a.rect.left < b.rect.left;
    });
    for (const Control& control : controls) {
        std::printf("%s\t%ld\t%ld\t%s\t%s\n", utf8(control.windowclass).c_str(), control.rect.left,
                    control.rect.top, control.state.empty() ? "-" : control.state.c_str(),
                    oneline(control.text).c_str());
    }
    return 0;
}
