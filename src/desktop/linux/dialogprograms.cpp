// The dialog programs of the free desktops, started without a shell: zenity
// (GNOME's dialogs) and kdialog (KDE's), for the name file and for boxes.
#include "desktop/linux/dialogprograms.h"

#include "desktop/linux/desktop_linux.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs a program (never through a shell) with its input from /dev/null and
// collects what it prints on standard output, up to 64 KiB. environment,
// when not empty, is added to the program's own. False when it could not
// start or did not end by itself; else status is its exit status.
bool runprogram(const std::vector<std::string>& command,
                const std::vector<std::string>& environment, std::string& text, int& status) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Toolkits talk on standard error about everything; none of it is the
    // user's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    // The added variables come first: the first of a name is the one a
    // program reads.
    std::vector<char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    for (char** variable = environ; *variable; ++variable)
        variables.push_back(*variable);
    variables.push_back(nullptr);
    pid_t child = 0;
    int started =
        posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (started != 0) {
        close(output[0]);
        return false;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        // The editor's window stays alive behind the dialog: the window
        // manager's pings answered, the screen drawn again when uncovered.
        pollfd ready{output[0], POLLIN, 0};
        int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0) {
            whiledialogopen();
            continue;
        }
        ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // A path or a button's label is short; more than this is neither.
        if (text.size() < 65536)
            text.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    int waited = 0;
    while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(waited))
        return false;
    status = WEXITSTATUS(waited);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return true;
}

// zenity ends with status 1 for Cancel and Escape, and also when it cannot
// show anything (no display); told these statuses instead, its answers stand
// apart from its failures.
const std::vector<std::string> zenitystatuses = {"ZENITY_ESC=4", "ZENITY_CANCEL=5"};
constexpr int zenityescape = 4;
constexpr int zenitycancel = 5;

// Runs a file dialog program and takes the path it prints. A status of
// cancelled is its answer to Cancel; a program that is missing or fails
// otherwise leaves the choice to the next.
DialogResult rundialog(const std::vector<std::string>& command,
                       const std::vector<std::string>& environment,
                       std::initializer_list<int> cancelled, std::string& path) {
    std::string text;
    int status = 0;
    if (!runprogram(command, environment, text, status))
        return DialogResult::unavailable;
    for (int answer : cancelled) {
        if (status == answer)
            return DialogResult::cancelled;
    }
    if (status != 0 || text.empty() || text.find('\n') != std::string::npos)
        return DialogResult::unavailable;
    path = text;
    return DialogResult::chosen;
}

// A folder as the dialogs take it to open in, with its closing slash.
std::string asfolder(const std::string& folder) {
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

} // namespace

DialogResult zenitydialog(std::string& path, const std::string& startfolder) {
    std::vector<std::string> command = {
        "zenity", "--file-selection", std::string("--title=") + dialogtitle,
        "--file-filter=Name files (*.nam) | *.nam *.NAM *.Nam", "--file-filter=All files | *"};
    // A name ending in a slash opens the dialog in that folder, choosing nothing.
    if (!startfolder.empty())
        command.push_back("--filename=" + asfolder(startfolder));
    return rundialog(command, zenitystatuses, {zenityescape, zenitycancel}, path);
}

DialogResult kdialogdialog(std::string& path, const std::string& startfolder) {
    const char* home = std::getenv("HOME");
    std::string start = !startfolder.empty() ? asfolder(startfolder) : home && *home ? home : ".";
    return rundialog({"kdialog", "--title", dialogtitle, "--getopenfilename", start,
                      "Name files (*.nam *.NAM *.Nam)"},
                     {}, {1}, path);
}

// zenity's box: --error, --warning or --info with one button, else a
// question whose rightmost button is OK, the escape button Cancel and any
// others extra buttons to their left, which zenity names on its output.
// An extra button ends zenity with the status of Escape and is told apart
// by the label it prints.
int zenitybox(const BoxRequest& box, unsigned long parent) {
    std::string text = box.text;
    if (!box.detail.empty())
        text += "\n\n" + box.detail;
    std::vector<std::string> command = {"zenity", "--title=pado", "--no-markup", "--text=" + text};
    if (parent)
        command.push_back("--attach=" + std::to_string(parent));
    int count = static_cast<int>(box.buttons.size());
    int okbutton = count - 1;
    if (okbutton == box.escapebutton)
        --okbutton;
    if (count == 1) {
        const char* kinds[] = {"--info", "--warning", "--error"};
        command.push_back(kinds[static_cast<int>(box.icon)]);
        command.push_back("--ok-label=" + box.buttons[0]);
    } else {
        const char* icons[] = {"dialog-information", "dialog-warning", "dialog-error"};
        command.push_back("--question");
        command.push_back(std::string("--icon-name=") + icons[static_cast<int>(box.icon)]);
        command.push_back("--ok-label=" + box.buttons[okbutton]);
        command.push_back("--cancel-label=" + box.buttons[box.escapebutton]);
        for (int i = 0; i < count; ++i) {
            if (i != okbutton && i != box.escapebutton)
                command.push_back("--extra-button=" + box.buttons[i]);
        }
        if (box.returnbutton == box.escapebutton)
            command.push_back("--default-cancel");
    }
    std::string output;
    int status = 0;
    if (!runprogram(command, zenitystatuses, output, status))
        return -1;
    if (status == 0)
        return count == 1 ? 0 : okbutton;
    if (status == zenitycancel)
        return box.escapebutton;
    if (status != zenityescape)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (count > 1 && i != okbutton && i != box.escapebutton && output == box.buttons[i])
            return i;
    }
    return box.escapebutton;
}

// kdialog's box: --error, --sorry or --msgbox with one button; a question of
// two or three buttons as KDE's warning questions, whose Yes is the return
// button, Cancel (or No, of two) the escape button and No the third.
int kdialogbox(const BoxRequest& box, unsigned long parent) {
    std::string text = box.text;
    if (!box.detail.empty())
        text += "\n\n" + box.detail;
    std::vector<std::string> command = {"kdialog", "--title", "pado"};
    if (parent) {
        command.push_back("--attach");
        command.push_back(std::to_string(parent));
    }
    int count = static_cast<int>(box.buttons.size());
    if (count == 1) {
        const char* kinds[] = {"--msgbox", "--sorry", "--error"};
        command.push_back(kinds[static_cast<int>(box.icon)]);
        command.push_back(text);
        std::string output;
        int status = 0;
        return runprogram(command, {}, output, status) && status <= 2 ? 0 : -1;
    }
    if (count > 3)
        return -1;
    int yes =
        box.returnbutton != box.escapebutton ? box.returnbutton : (box.escapebutton == 0 ? 1 : 0);
    int no = box.escapebutton;
    int other = -1;
    for (int i = 0; i < count; ++i) {
        if (i != yes && i != box.escapebutton)
            other = i;
    }
    if (count == 3) {
        command.insert(command.end(),
                       {"--warningyesnocancel", text, "--yes-label", box.buttons[yes], "--no-label",
                        box.buttons[other], "--cancel-label", box.buttons[box.escapebutton]});
        no = other;
    } else {
        command.insert(command.end(), {"--warningyesno", text, "--yes-label", box.buttons[yes],
                                       "--no-label", box.buttons[box.escapebutton]});
    }
    std::string output;
    int status = 0;
    if (!runprogram(command, {}, output, status))
        return -1;
    switch (status) {
    case 0:
        return yes;
    case 1:
        return no;
    case 2:
        return box.escapebutton;
    default:
        return -1;
    }
}
