# Prints the accessible tree of the running "verloom" as a screen reader gets it over
# AT-SPI: one line per object, "role|name|states" indented by depth, with the value of
# objects that have one. Run it with Debian's /usr/bin/python3, which has pyatspi.
# With "press": presses OK through its action, as a screen reader's user can even while
# it is hidden, and prints the bar's value before and 0.3 s after the press.
import sys
import time

import pyatspi

KEPT = (pyatspi.STATE_CHECKED, pyatspi.STATE_FOCUSED, pyatspi.STATE_SHOWING)
# Roles by their constants, printed under names of our own: at-spi2-core renames them
# (a push button is "button" from 2.56 on).
ROLES = {
    pyatspi.ROLE_APPLICATION: "application",
    pyatspi.ROLE_FRAME: "frame",
    pyatspi.ROLE_FILLER: "filler",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_PANEL: "panel",
    pyatspi.ROLE_FORM: "form",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_PROGRESS_BAR: "progress bar",
    pyatspi.ROLE_LABEL: "label",
}


def role(acc):
    return ROLES.get(acc.getRole(), "role %d" % acc.getRole())


def walk(acc, depth=0):
    states = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates() if s in KEPT)
    value = ""
    try:
        value = " value=%g" % acc.queryValue().currentValue
    except NotImplementedError:
        pass
    print("%s%s|%s|%s%s" % ("  " * depth, role(acc), acc.name, ",".join(states), value))
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), depth + 1)


def find(acc, wanted):
    if acc.getRole() == wanted:
        return acc
    for i in range(acc.childCount):
        found = find(acc.getChildAtIndex(i), wanted)
        if found:
            return found
    return None


# press: presses OK through its action, as a screen reader's user can; prints how many
# actions OK offers, whether the press went through, and the bar's value before and after.
def press(app):
    bar = find(app, pyatspi.ROLE_PROGRESS_BAR)
    before = bar.queryValue().currentValue
    action = find(app, pyatspi.ROLE_PUSH_BUTTON).queryAction()
    offered = action.nActions
    pressed = "none"
    if offered:
        try:
            action.doAction(0)
            pressed = "pressed"
        except Exception as error:
            pressed = "refused"
            print("press refused: %s" % error, file=sys.stderr)
    time.sleep(0.3)  # that the bar runs on, not from 0 again, for this long is the check
    print("%d %s %g %g" % (offered, pressed, before, bar.queryValue().currentValue))


desktop = pyatspi.Registry.getDesktop(0)
for _ in range(100):
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    apps = [a for a in apps if a is not None and a.name == "verloom"]
    if apps:
        press(apps[0]) if sys.argv[1:] == ["press"] else walk(apps[0])
        break
    time.sleep(0.1)
