#!/usr/bin/python3
"""A desktop portal's Background interface as xdg-desktop-portal offers it on the session bus
(org.freedesktop.portal.Desktop), for the tests alone: it answers every RequestBackground with the
response given (0 yes, 1 the user said no, 2 ended otherwise), reporting autostart as asked or,
with --refuse-autostart, as off, and --delay-ms later, as a user answering the desktop's question
would. It prints one line "request JSON" per call (the parent window and the options) before it
answers, and "closed" for a request that its caller closes unanswered. Prints "ready" once the
name is owned."""
import argparse
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Background">
    <method name="RequestBackground">
      <arg name="parent_window" type="s" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="handle" type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
parser = argparse.ArgumentParser()
parser.add_argument("response", type=int)
parser.add_argument("--refuse-autostart", action="store_true")
parser.add_argument("--delay-ms", type=int, default=0)
arguments = parser.parse_args()


def method_call(connection, sender, path, interface, method, parameters, invocation):
    parent_window, options = parameters.unpack()
    token = options.get("handle_token", "none")
    handle = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
    print("request", json.dumps({"parent_window": parent_window, "options": options}), flush=True)
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    autostart = bool(options.get("autostart", False)) and not arguments.refuse_autostart
    results = {"background": GLib.Variant("b", arguments.response == 0),
               "autostart": GLib.Variant("b", autostart)}

    # As the portal does: to the caller alone, once the handle is returned.
    def answer():
        connection.unregister_object(request)
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (arguments.response, results)))
        return GLib.SOURCE_REMOVE

    pending = GLib.timeout_add(arguments.delay_ms, answer)

    def close(connection, sender, path, interface, method, parameters, invocation):
        GLib.source_remove(pending)
        connection.unregister_object(request)
        print("closed", flush=True)
        invocation.return_value(None)

    request = connection.register_object(handle, node.interfaces[1], close, None, None)


def get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 2)


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    connection.register_object(PATH, node.interfaces[0], method_call, get_property, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print("cannot own org.freedesktop.portal.Desktop", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
