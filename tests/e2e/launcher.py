# Prints the command line a desktop builds from a launcher's Exec, one argument per line,
# as the desktop entry rules say: the string value unescaped, split and unquoted like a
# shell would, then the field codes expanded (%% is a %; codes for files and URLs go, as
# when nothing is opened). Run it with Debian's /usr/bin/python3 (python3-gi).
import re
import sys

from gi.repository import GLib

keys = GLib.KeyFile()
keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
ok, argv = GLib.shell_parse_argv(keys.get_string("Desktop Entry", "Exec"))
argv = [a for a in argv if not re.fullmatch(r"%[fFuUdDnNickvm]", a)]
print("\n".join(re.sub(r"%(.)", lambda m: "%" if m.group(1) == "%" else "", a) for a in argv))
