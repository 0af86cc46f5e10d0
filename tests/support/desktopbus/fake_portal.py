#!/usr/bin/python3
# The file-chooser backend of a desktop portal on the test's private session bus
# (org.freedesktop.impl.portal.desktop.gtk). Every OpenFile call is recorded as one
# JSON line in RECORD; it answers as MODE says:
#   chosen <folder>   response 0 with "uris" = [the folder's file URI]
#   nouris            response 0 without "uris"
#   cancelled         response 1 (the user cancelled)
#   error             an error reply
#   silent            no reply at all (the caller's time-out decides)
# usage: fake_portal.py RECORD MODE [FOLDER]
import json
import sys
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

RECORD, MODE = sys.argv[1], sys.argv[2]
FOLDER = sys.argv[3] if len(sys.argv) > 3 else ""
INTERFACE = "org.freedesktop.impl.portal.FileChooser"


class FileChooser(dbus.service.Object):
    @dbus.service.method(INTERFACE, in_signature="osssa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, handle, app_id, parent_window, title, options, reply, error):
        folder = options.get("current_folder")
        with open(RECORD, "a", encoding="utf-8") as record:
            record.write(json.dumps({
                "handle": str(handle), "app_id": str(app_id),
                "parent_window": str(parent_window), "title": str(title),
                "directory": bool(options.get("directory", False)),
                "current_folder": None if folder is None else [int(b) for b in folder],
            }) + "\n")
        if MODE == "chosen":
            uri = "file://" + urllib.parse.quote(FOLDER)
            reply(dbus.UInt32(0), {"uris": dbus.Array([uri], signature="s")})
        elif MODE == "nouris":
            reply(dbus.UInt32(0), dbus.Dictionary({}, signature="sv"))
        elif MODE == "cancelled":
            reply(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
        elif MODE == "error":
            error(dbus.exceptions.DBusException("the dialog failed",
                                                name="org.freedesktop.DBus.Error.Failed"))
        # silent: never answers


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
chooser = FileChooser(bus, "/org/freedesktop/portal/desktop")
name = dbus.service.BusName("org.freedesktop.impl.portal.desktop.gtk", bus)
GLib.MainLoop().run()
