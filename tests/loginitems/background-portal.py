#!/usr/bin/python3
"""A desktop portal's Background interface as xdg-desktop-portal offers it on the session bus
(org.freedesktop.portal.Desktop), for the tests alone: it answers every RequestBackground with the
response given (0 yes, 1 the user said no, 2 ended otherwise), reporting autostart as asked or,
with --refuse-autostart, as off, and --delay-ms later, as a user answering the desktop's question
would, or, with --answer-on-usr1, once it gets SIGUSR1 (and at once after that). With --refuse
ERROR it refuses each call at once with that D-Bus error instead; with --leave-after-ms it leaves
the bus that long after returning the handle, unanswered, as a portal that crashes does. It
prints one line "request JSON" per call (the parent window and the options) before it answers,
and "closed" for a request that its caller closes unanswered. Prints "ready" once the name is
owned."""
import argparse
import json
import os
import signal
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
parser.add_argument("--answer-on-usr1", action="store_true")
parser.add_argument("--refuse")
parser.add_argument("--leave-after-ms", type=int)
arguments = parser.parse_args()
# Answers held until SIGUSR1; None once it came.
held_answers = [] if arguments.answer_on_usr1 else None


def method_call(connection, sender, path, interface, method, parameters, invocation):
    parent_window, options = parameters.unpack()
    token = options.get("handle_token", "none")
    handle = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
    print("request", json.dumps({"parent_window": parent_window, "options": options}), flush=True)
    if arguments.refuse:
        invocation.return_dbus_error(arguments.refuse, "Not allowed to run in the background")
        return
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if arguments.leave_after_ms is not None:
        GLib.timeout_add(arguments.leave_after_ms, lambda: os._exit(0))
        return
    autostart = bool(options.get("autostart", False)) and not arguments.refuse_autostart
    results = {"background": GLib.Variant("b", arguments.response == 0),
               "autostart": GLib.Variant("b", autostart)}

    # As the portal does: to the caller alone, once the handle is returned.
    def answer():
        connection.unregister_object(request)
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (arguments.response, results)))
        return GLib.SOURCE_REMOVE

    def start_answer():
        nonlocal pending
        pending = GLib.timeout_add(arguments.delay_ms, answer)

    pending = None
    if held_answers is None:
        start_answer()
    else:
        held_answers.append(start_answer)

    def close(connection, sender, path, interface, method, parameters, invocation):
        if pending is None:
            held_answers.remove(start_answer)
        else:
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

    def release_answers():
        global held_answers
        for start_answer in held_answers or []:
            start_answer()
        held_answers = None
        return GLib.SOURCE_CONTINUE

    if held_answers is not None:
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, release_answers)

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
