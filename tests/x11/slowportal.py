#!/usr/bin/python3
"""A desktop portal that takes its time to start: it sleeps DELAY seconds
before it takes its bus name, then answers every OpenFile with CHOSEN (the
first on the request path its handle token names, later ones on a path of
its own) and writes the dialog's title, its filters and the folder it was
asked to open in to LOG. The third answer is a cancellation that names
CHOSEN all the same, which is no choice; the fourth names a web address,
which is no file. The first answer comes before the call's reply.
Before each answer it sends the caller a cancellation of another request,
as a portal serving several does, which the caller must not take for its
own. Answers go to the bus as a whole, so the caller sees them only through
its match rules. Its file chooser tells VERSION as its version (3 unless
given), the last before the folder to open in was honoured.

    slowportal.py DELAY CHOSEN LOG [VERSION]
"""
import sys
import time
import urllib.parse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

delay, chosen, log = float(sys.argv[1]), sys.argv[2], sys.argv[3]
version = int(sys.argv[4]) if len(sys.argv) > 4 else 3
answered = 0


def call(connection, sender, path, interface, method, arguments, invocation):
    parent, title, options = arguments.unpack()
    with open(log, "a") as out:
        out.write(title + "\n")
        out.write("filters %r\n" % (options.get("filters"),))
        # The folder to open in, byte for byte as it came (a path's bytes
        # and its closing NUL).
        if "current_folder" in options:
            out.write("folder %r\n" % bytes(options["current_folder"]))
    # The first call is answered on the path its token names; later ones on a
    # path of the portal's own, as portals older than the token chose it.
    global answered
    answered += 1
    token = options.get("handle_token", "t") if answered == 1 else "older%d" % answered
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token)
    uri = "file://" + urllib.parse.quote(chosen)
    if answered == 4:
        uri = "https://example.org/" + urllib.parse.quote(chosen)
    results = {"uris": GLib.Variant("as", [uri])}
    response = 1 if answered == 3 else 0

    # Sent to no one in particular, as a portal's request object sends it: the
    # bus hands it only to those who asked for it by a match rule.
    def answer():
        connection.emit_signal(None, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (response, results)))
        return False

    # On the path the token names, the answer may come before the call's
    # reply: a caller must listen there before it calls. On a path of the
    # portal's own, it comes half a second after, as a user takes at least
    # that to choose.
    connection.emit_signal(sender, handle + "_other", "org.freedesktop.portal.Request",
                           "Response", GLib.Variant("(ua{sv})", (1, {})))
    if answered == 1:
        answer()
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if answered > 1:
        GLib.timeout_add(500, answer)


def getproperty(connection, sender, path, interface, name):
    return GLib.Variant("u", version)


time.sleep(delay)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
# The object first, then the name, so no call finds the name without it.
node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
bus.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], call, getproperty,
                    None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                               Gio.BusNameOwnerFlags.NONE, None, None)
GLib.MainLoop().run()
