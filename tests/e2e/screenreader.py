# Prints the accessible tree of the running "verloom" as a screen reader gets it over
# AT-SPI: one line per object, "role|name|states" indented by depth, with the value of
# objects that have one. Run it with Debian's /usr/bin/python3, which has pyatspi.
import time

import pyatspi

KEPT = (pyatspi.STATE_CHECKED, pyatspi.STATE_FOCUSED, pyatspi.STATE_SHOWING)


def walk(acc, depth=0):
    states = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates() if s in KEPT)
    value = ""
    try:
        value = " value=%g" % acc.queryValue().currentValue
    except NotImplementedError:
        pass
    print("%s%s|%s|%s%s" % ("  " * depth, acc.getRoleName(), acc.name, ",".join(states), value))
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for _ in range(100):
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    apps = [a for a in apps if a is not None and a.name == "verloom"]
    if apps:
        walk(apps[0])
        break
    time.sleep(0.1)
