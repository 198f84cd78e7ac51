// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) on
// the session bus.
#pragma once

#include "desktop/desktop.h"

#include <dbus/dbus.h>

#include <string>

// The session bus, or null where none runs (libdbus is never let start one
// of its own). Closed with closebus.
DBusConnection* opensessionbus();
void closebus(DBusConnection* bus);

// The version of the portal's file chooser on bus, 0 when the portal does
// not run or has none. May wait many seconds for the portal's first start.
dbus_uint32_t portalversion(DBusConnection* bus);

// Shows the portal's file dialog for the name file, opening in startfolder
// when it is not empty, and waits however long the user takes. Fills path
// when a local file was chosen; unavailable when the portal failed or went
// away, so that the next dialog is asked.
DialogResult portaldialog(DBusConnection* bus, std::string& path, const std::string& startfolder);

// A local file:// address to its path, the escapes decoded; false for any
// other address.
bool pathfromuri(const std::string& uri, std::string& path);
