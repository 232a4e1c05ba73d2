#!/usr/bin/python3
"""Reads a running program's accessibility tree as a screen reader does, through AT-SPI.

  atspi-reader.py tree PID           prints "role<TAB>name<TAB>description<TAB>states" for every
                                     object of the program, line breaks shown as \\n and \\r
  atspi-reader.py watch PID SECONDS  prints "event<TAB>role<TAB>new value" for every name or
                                     description change the program sends within SECONDS

Roles are named as the current AT-SPI names them: at-spi2-core 2.56 calls a push button "button",
older releases "push button", which is printed as "button" too.

Exits 3 when the program is not (yet) on the accessibility bus.
"""
import sys

import pyatspi
from gi.repository import GLib

NOT_FOUND = 3
WATCHED_EVENTS = [
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
]


CURRENT_ROLE_NAMES = {"push button": "button"}


def role_of(accessible):
    name = accessible.getRoleName()
    return CURRENT_ROLE_NAMES.get(name, name)


def shown(text):
    return (text or "").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except GLib.Error:
            continue  # an application that left the bus meanwhile
    return None


def states_of(accessible):
    states = accessible.getState()
    return ",".join(name for name, state in (("default", pyatspi.STATE_IS_DEFAULT),
                                             ("focused", pyatspi.STATE_FOCUSED))
                    if states.contains(state))


def print_tree(accessible):
    print("\t".join([role_of(accessible), shown(accessible.name),
                     shown(accessible.description), states_of(accessible)]))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            print_tree(child)


def watch(pid, seconds):
    def changed(event):
        try:
            if event.source.get_process_id() != pid:
                return
            # The event's own data differs between toolkits; the object's property is the value.
            source = event.source
            value = source.description if event.type.endswith("description") else source.name
            print("\t".join([event.type, role_of(source), shown(value)]), flush=True)
        except GLib.Error:
            pass  # the object went away before it could be read

    pyatspi.Registry.registerEventListener(changed, *WATCHED_EVENTS)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("watching", flush=True)
    pyatspi.Registry.start()


def main(arguments):
    if len(arguments) < 2 or arguments[0] not in ("tree", "watch"):
        sys.exit(__doc__)
    pid = int(arguments[1])
    if arguments[0] == "watch":
        watch(pid, float(arguments[2]))
        return 0
    application = application_of(pid)
    if application is None:
        return NOT_FOUND
    for index in range(application.childCount):
        print_tree(application.getChildAtIndex(index))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
