"""Reads the SBOM that Qt's build installs (sbom/qtbase-<version>.spdx, SPDX 2.3 tag-value):
its packages, with their licences, copyrights and references, and the texts of the
licences it names by LicenseRef. The Windows notices and SBOM are made from it."""
import re
from pathlib import Path

# Tags that may occur more than once in one package.
LISTS = {"ExternalRef", "Relationship"}


def _records(text: str):
    """(tag, value) pairs, a <text>...</text> value whole over its lines."""
    pos = 0
    pattern = re.compile(r"^([A-Za-z]+): ?(<text>.*?</text>|[^\n]*)", re.S | re.M)
    for match in pattern.finditer(text, pos):
        value = match.group(2)
        if value.startswith("<text>"):
            value = value[len("<text>") : -len("</text>")]
        yield match.group(1), value.strip()


def read(path: Path):
    """Returns (packages, licences): packages as dicts of tag to value (a list for the
    tags in LISTS), in the document's order; licences as LicenseRef id to text."""
    packages, licences = [], {}
    current, licence = None, None
    for tag, value in _records(path.read_text(encoding="utf-8")):
        if tag == "PackageName":
            current = {"PackageName": value, "ExternalRef": [], "Relationship": []}
            packages.append(current)
        elif tag in ("FileName", "SnippetSPDXID"):
            current = None
        elif tag == "LicenseID":
            current, licence = None, value
        elif tag == "ExtractedText" and licence:
            licences[licence] = value
        elif current is not None:
            if tag in LISTS:
                current[tag].append(value)
            else:
                current.setdefault(tag, value)
    return packages, licences


def third_party(packages):
    """The code of others that Qt carries in its libraries: the bundled libraries and
    the attributions of copied sources."""
    return [p for p in packages if "-qt-bundled-3rdparty-module-" in p.get("SPDXID", "")
            or "-qt-3rdparty-sources-" in p.get("SPDXID", "")]


def licence_ids(expression: str):
    """The licence identifiers an SPDX licence expression names."""
    words = re.findall(r"[A-Za-z0-9.+-]+", expression or "")
    return [w for w in words if w not in ("AND", "OR", "WITH", "NOASSERTION", "NONE")]
