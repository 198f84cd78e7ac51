// The file dialog of a desktop start on Linux and the other free desktops:
// the desktop portal's file chooser over D-Bus, which every current desktop
// answers in its own style; else zenity (GNOME's dialogs) or kdialog (KDE's).
#include "desktop/desktop.h"

#include <dbus/dbus.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

constexpr const char* dialogtitle = "Choose the name file in your game's directory";

// A local file:// address to its path, the escapes decoded; false for any
// other address.
bool pathfromuri(const std::string& uri, std::string& path) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return false;
    size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return false;
    std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost")
        return false;
    path.clear();
    for (size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(uri[i + 1] & 0xff) &&
            std::isxdigit(uri[i + 2] & 0xff)) {
            path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path.find('\0') == std::string::npos;
}

// ---- The desktop portal ----

// The session bus, only where one runs: libdbus would otherwise start a bus
// of its own for the occasion and leave it running.
DBusConnection* opensessionbus() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = nullptr;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::string socket = std::string(runtime) + "/bus";
        struct stat facts {};
        if (stat(socket.c_str(), &facts) == 0 && S_ISSOCK(facts.st_mode)) {
            bus = dbus_connection_open_private(("unix:path=" + socket).c_str(), &error);
            if (bus && !dbus_bus_register(bus, &error)) {
                dbus_connection_close(bus);
                dbus_connection_unref(bus);
                bus = nullptr;
            }
        }
    }
    dbus_error_free(&error);
    if (bus)
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return bus;
}

void closebus(DBusConnection* bus) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

// Appends one entry of an a{sv} dictionary holding a value of the given
// basic type.
void appendentry(DBusMessageIter* dictionary, const char* key, int type, const void* value) {
    const char signature[2] = {static_cast<char>(type), '\0'};
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dictionary, &entry);
}

// One filter of the file chooser: a name and its glob patterns, a(sa(us)).
void appendfilter(DBusMessageIter* filters, const char* name,
                  const std::vector<const char*>& patterns) {
    DBusMessageIter filter, list, pattern;
    dbus_message_iter_open_container(filters, DBUS_TYPE_STRUCT, nullptr, &filter);
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &list);
    for (const char* glob : patterns) {
        dbus_uint32_t kind = 0;
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &pattern);
        dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
        dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &glob);
        dbus_message_iter_close_container(&list, &pattern);
    }
    dbus_message_iter_close_container(&filter, &list);
    dbus_message_iter_close_container(filters, &filter);
}

// The folder the dialog opens in: a byte string ending in its NUL, as the
// portal takes a path.
void appendfolder(DBusMessageIter* options, const std::string& folder) {
    const char* key = "current_folder";
    DBusMessageIter entry, variant, bytes;
    dbus_message_iter_open_container(options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
    const char* data = folder.c_str();
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                         static_cast<int>(folder.size() + 1));
    dbus_message_iter_close_container(&variant, &bytes);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(options, &entry);
}

DBusMessage* openfilecall(const std::string& token, const std::string& startfolder) {
    DBusMessage* call = dbus_message_new_method_call(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.FileChooser", "OpenFile");
    if (!call)
        return nullptr;
    const char* parent = "";
    const char* title = dialogtitle;
    const char* handletoken = token.c_str();
    dbus_bool_t modal = TRUE;
    DBusMessageIter arguments, options, entry, variant, filters;
    dbus_message_iter_init_append(call, &arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &parent);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &title);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    appendentry(&options, "handle_token", DBUS_TYPE_STRING, &handletoken);
    appendentry(&options, "modal", DBUS_TYPE_BOOLEAN, &modal);
    // Portals that do not know the option pass over it.
    if (!startfolder.empty())
        appendfolder(&options, startfolder);
    const char* key = "filters";
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
    appendfilter(&filters, "Name files (*.nam)", {"*.nam", "*.NAM", "*.Nam"});
    appendfilter(&filters, "All files", {"*"});
    dbus_message_iter_close_container(&variant, &filters);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&options, &entry);
    dbus_message_iter_close_container(&arguments, &options);
    return call;
}

// The first address of the "uris" entry of a Response's results.
bool firsturi(DBusMessageIter* results, std::string& uri) {
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
        return false;
    DBusMessageIter entries;
    dbus_message_iter_recurse(results, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, variant, list;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            return false;
        dbus_message_iter_recurse(&variant, &list);
        if (dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_STRING)
            return false;
        const char* first = nullptr;
        dbus_message_iter_get_basic(&list, &first);
        uri = first;
        return true;
    }
    return false;
}

// Reads the portal's answer to the request at requestpath, however long the
// user takes; gives up when the portal goes away.
DialogResult awaitresponse(DBusConnection* bus, const std::string& requestpath, std::string& path) {
    auto checked = std::chrono::steady_clock::now();
    for (;;) {
        if (!dbus_connection_read_write(bus, 1000))
            return DialogResult::unavailable;
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            bool answer =
                dbus_message_is_signal(message, "org.freedesktop.portal.Request", "Response") &&
                dbus_message_get_path(message) && requestpath == dbus_message_get_path(message);
            DialogResult result = DialogResult::unavailable;
            DBusMessageIter arguments;
            if (answer && dbus_message_iter_init(message, &arguments) &&
                dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_UINT32) {
                dbus_uint32_t response = 2;
                dbus_message_iter_get_basic(&arguments, &response);
                std::string uri;
                // 0: chosen; 1: cancelled; 2: ended some other way, as by
                // closing the dialog (Escape), which is the user's answer too.
                result = DialogResult::cancelled;
                if (response == 0 && dbus_message_iter_next(&arguments) &&
                    firsturi(&arguments, uri) && pathfromuri(uri, path))
                    result = DialogResult::chosen;
            }
            dbus_message_unref(message);
            if (answer)
                return result;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - checked >= std::chrono::seconds(2)) {
            checked = now;
            DBusError error;
            dbus_error_init(&error);
            bool running = dbus_bus_name_has_owner(bus, "org.freedesktop.portal.Desktop", &error);
            dbus_error_free(&error);
            if (!running)
                return DialogResult::unavailable;
        }
    }
}

// The version of the portal's file chooser, 0 when the portal does not run
// or has none. Asking it starts it where the bus starts services on demand;
// a first start can take many seconds on a busy machine, and asking with the
// dialog itself then would risk its coming up after another program's
// dialog has been shown.
dbus_uint32_t portalversion(DBusConnection* bus) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.portal.Desktop",
                                                     "/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return 0;
    const char* interface = "org.freedesktop.portal.FileChooser";
    const char* property = "version";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 30000, &error);
    dbus_error_free(&error);
    dbus_message_unref(call);
    if (!reply)
        return 0;
    // A file chooser that answers but tells no number is taken for the
    // first version.
    dbus_uint32_t version = 1;
    DBusMessageIter arguments, variant;
    if (dbus_message_iter_init(reply, &arguments) &&
        dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&arguments, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32)
            dbus_message_iter_get_basic(&variant, &version);
    }
    dbus_message_unref(reply);
    return version > 0 ? version : 1;
}

// The portal's dialog on a bus where its file chooser answered.
DialogResult portaldialog(DBusConnection* bus, std::string& path, const std::string& startfolder) {
    // The request's object path is known before the call, so the answer
    // cannot arrive before we listen for it.
    std::string sender = dbus_bus_get_unique_name(bus) + 1;
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    std::string token = "pado" + std::to_string(getpid());
    std::string requestpath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    std::string rule = "type='signal',interface='org.freedesktop.portal.Request',"
                       "member='Response',path='" +
                       requestpath + "'";
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(bus, rule.c_str(), &error);
    DialogResult result = DialogResult::unavailable;
    DBusMessage* call = dbus_error_is_set(&error) ? nullptr : openfilecall(token, startfolder);
    DBusMessage* reply =
        call ? dbus_connection_send_with_reply_and_block(bus, call, 10000, &error) : nullptr;
    const char* handle = nullptr;
    if (reply &&
        dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
        // Portals older than the handle token choose the path themselves.
        if (requestpath != handle) {
            requestpath = handle;
            rule = "type='signal',interface='org.freedesktop.portal.Request',"
                   "member='Response',path='" +
                   requestpath + "'";
            dbus_bus_add_match(bus, rule.c_str(), nullptr);
        }
        result = awaitresponse(bus, requestpath, path);
    }
    dbus_error_free(&error);
    if (reply)
        dbus_message_unref(reply);
    if (call)
        dbus_message_unref(call);
    return result;
}

// ---- zenity and kdialog ----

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

enum class FileDialog { portal, zenity, kdialog };

// The dialogs asked for the name file, in turn, until one answers: the
// portal's first where it runs (version its file chooser's, 0 for none).
// File choosers older than version 4 pass over the folder to open in; for a
// folder, the desktop's own dialog program comes first there, kdialog on KDE
// (desktop is XDG_CURRENT_DESKTOP, a list such as "KDE" or "ubuntu:GNOME")
// and zenity elsewhere, and the portal follows where that program is not
// installed.
std::vector<FileDialog> dialogorder(dbus_uint32_t version, bool folder, const char* desktop) {
    if (version == 0)
        return {FileDialog::zenity, FileDialog::kdialog};
    if (!folder || version >= 4)
        return {FileDialog::portal, FileDialog::zenity, FileDialog::kdialog};
    if (desktop && std::strstr(desktop, "KDE"))
        return {FileDialog::kdialog, FileDialog::portal, FileDialog::zenity};
    return {FileDialog::zenity, FileDialog::portal, FileDialog::kdialog};
}

} // namespace

int systembox(const BoxRequest& box, unsigned long parent) {
    if (box.buttons.empty())
        return -1;
    int chosen = zenitybox(box, parent);
    if (chosen < 0)
        chosen = kdialogbox(box, parent);
    return chosen;
}

DialogResult choosenamefile(std::string& path, const std::string& startfolder) {
    DBusConnection* bus = opensessionbus();
    dbus_uint32_t version = bus ? portalversion(bus) : 0;
    for (FileDialog dialog :
         dialogorder(version, !startfolder.empty(), std::getenv("XDG_CURRENT_DESKTOP"))) {
        DialogResult result = dialog == FileDialog::portal   ? portaldialog(bus, path, startfolder)
                              : dialog == FileDialog::zenity ? zenitydialog(path, startfolder)
                                                             : kdialogdialog(path, startfolder);
        if (result == DialogResult::unavailable)
            continue;
        if (bus)
            closebus(bus);
        return result;
    }
    if (bus)
        closebus(bus);
    showmessagebox("pado found no file dialog on this desktop (neither the desktop portal, "
                   "zenity nor kdialog).\n\n"
                   "Start pado from a terminal instead: change to the game's directory, the one "
                   "that holds gp.exe, and give pado the name file:\n\n"
                   "    cd ~/dos/gp\n"
                   "    pado names.nam");
    return DialogResult::unavailable;
}

std::string statefilepath() {
    // An XDG directory that is not absolute is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/pado/state";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/pado/state";
    return "";
}

void restartwith(const std::vector<std::string>& arguments) {
    // The same program, by the kernel's own link to it: the name it was
    // started by may not be on the PATH, or may name another build by now.
    // The launcher's start-up notice was answered by the first window.
    unsetenv("DESKTOP_STARTUP_ID");
    std::vector<char*> words = {const_cast<char*>("pado")};
    for (const std::string& argument : arguments)
        words.push_back(const_cast<char*>(argument.c_str()));
    words.push_back(nullptr);
    execv("/proc/self/exe", words.data());
}
