#!/usr/bin/python3
# A file manager on the test's private session bus (org.freedesktop.FileManager1):
# each ShowItems call appends its URIs, one JSON list per line, to RECORD.
# usage: fake_filemanager.py RECORD
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

RECORD = sys.argv[1]


class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        with open(RECORD, "a", encoding="utf-8") as record:
            record.write(json.dumps([str(uri) for uri in uris]) + "\n")


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
manager = FileManager(bus, "/org/freedesktop/FileManager1")
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
GLib.MainLoop().run()
