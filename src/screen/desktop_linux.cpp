// The file dialog of a desktop start on Linux and the other free desktops:
// the desktop portal's file chooser over D-Bus, which every current desktop
// answers in its own style; else zenity (GNOME's dialogs) or kdialog (KDE's).
#include "screen/desktop.h"

#include <dbus/dbus.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* dialogtitle = "Choose the name file in your game's directory";

enum class DialogResult { chosen, cancelled, unavailable };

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

DBusMessage* openfilecall(const std::string& token) {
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

// Whether the portal runs and has a file chooser. Asking it starts it where
// the bus starts services on demand; a first start can take many seconds on
// a busy machine, and asking with the dialog itself then would risk its
// coming up after another program's dialog has been shown.
bool portalready(DBusConnection* bus) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.portal.Desktop",
                                                     "/org/freedesktop/portal/desktop",
                                                     "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return false;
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
        return false;
    dbus_message_unref(reply);
    return true;
}

DialogResult portaldialog(std::string& path) {
    DBusConnection* bus = opensessionbus();
    if (!bus)
        return DialogResult::unavailable;
    if (!portalready(bus)) {
        closebus(bus);
        return DialogResult::unavailable;
    }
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
    DBusMessage* call = dbus_error_is_set(&error) ? nullptr : openfilecall(token);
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
    closebus(bus);
    return result;
}

// ---- zenity and kdialog ----

// Runs a dialog program (never through a shell) and takes the path it prints.
// Status 1 is its answer to Cancel; a program that is missing or fails
// otherwise leaves the choice to the next.
DialogResult rundialog(const std::vector<std::string>& command, std::string& path) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return DialogResult::unavailable;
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
    pid_t child = 0;
    int started = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (started != 0) {
        close(output[0]);
        return DialogResult::unavailable;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // A path is short; more than this is not one.
        if (text.size() < 65536)
            text.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return DialogResult::unavailable;
    if (WEXITSTATUS(status) == 1)
        return DialogResult::cancelled;
    if (WEXITSTATUS(status) != 0)
        return DialogResult::unavailable;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || text.find('\n') != std::string::npos)
        return DialogResult::unavailable;
    path = text;
    return DialogResult::chosen;
}

DialogResult zenitydialog(std::string& path) {
    return rundialog({"zenity", "--file-selection", std::string("--title=") + dialogtitle,
                      "--file-filter=Name files (*.nam) | *.nam *.NAM *.Nam",
                      "--file-filter=All files | *"},
                     path);
}

DialogResult kdialogdialog(std::string& path) {
    const char* home = std::getenv("HOME");
    return rundialog({"kdialog", "--title", dialogtitle, "--getopenfilename",
                      home && *home ? home : ".", "Name files (*.nam *.NAM *.Nam)"},
                     path);
}

} // namespace

bool choosenamefile(std::string& path) {
    for (auto dialog : {portaldialog, zenitydialog, kdialogdialog}) {
        switch (dialog(path)) {
        case DialogResult::chosen:
            return true;
        case DialogResult::cancelled:
            return false;
        case DialogResult::unavailable:
            break;
        }
    }
    showmessagebox("pado found no file dialog on this desktop (neither the desktop portal, "
                   "zenity nor kdialog).\n\n"
                   "Start pado from a terminal instead: change to the game's directory, the one "
                   "that holds gp.exe, and give pado the name file:\n\n"
                   "    cd ~/dos/gp\n"
                   "    pado names.nam");
    return false;
}
