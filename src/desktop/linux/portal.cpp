// The desktop portal's file chooser, asked over D-Bus: every current free
// desktop answers it with a dialog in its own style.
#include "desktop/linux/portal.h"

#include "desktop/linux/desktop_linux.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

namespace {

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

} // namespace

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
