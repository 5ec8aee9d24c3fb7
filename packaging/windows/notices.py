#!/usr/bin/env python3
"""notices.py QT_PREFIX VERSION OUT RUNTIME_DLL...: writes the program folder's
THIRD-PARTY-NOTICES.txt (OUT) for Verloom VERSION from what the build used: Qt's own SBOM,
the licences' texts Qt's source carries and its source package's record (all in
QT_PREFIX, from scripts/build-qt-windows), and for MinGW-w64's runtime DLLs the Debian
packages they come from, with those packages' copyright files. Nothing in it is kept by
hand but the words around them."""
import json
import os
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import qt_sbom  # noqa: E402

QT_FILES = r"Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\qwindows.dll, styles\qmodernwindowsstyle.dll"
RULE = "=" * 78


def debian_package(path: str):
    """The Debian package that installed PATH, and its version."""
    name = subprocess.run(["dpkg", "-S", os.path.normpath(path)], check=True, capture_output=True, text=True).stdout
    name = name.split(":")[0].strip()
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], check=True,
                             capture_output=True, text=True).stdout
    return name, version


def main(prefix: Path, version: str, out: Path, runtime: list) -> None:
    source = (prefix / "source.txt").read_text(encoding="utf-8")
    fields = dict(line.split(": ", 1) for line in source.splitlines() if ": " in line and not line.startswith(" "))
    sbom = next((prefix / "sbom").glob("qtbase-*.spdx"))
    packages, extracted = qt_sbom.read(sbom)
    qt = next(p for p in packages if p.get("SPDXID") == "SPDXRef-Package-qtbase")
    bundled = qt_sbom.third_party(packages)

    terms = (Path(__file__).resolve().parent.parent / "licence-terms.txt").read_text(encoding="utf-8")
    text = [f"Verloom {version} for Windows: the software of others in this folder", RULE, "",
            "Verloom itself (verloom.exe) is Ostrel's program, under Ostrel's licence terms:", ""]
    text += ["   " + line if line else "" for line in terms.strip().splitlines()]
    text += ["", "Beside it, this folder holds the following software of others, each under its",
             "own licence. The licences' texts follow at the end.", ""]

    text += [f"1. Qt {qt['PackageVersion']} (qtbase): {QT_FILES}", "",
             "   Licence: GNU Lesser General Public License, version 3 (LGPL-3.0-only).",
             f"   {qt.get('PackageCopyrightText', '')}", "",
             "   Where its source is: these DLLs are built from Debian's source package",
             f"   {fields['Source']} {fields['Version']}, Debian's patches applied, from",
             f"   {fields['Archive']}",
             "   (older revisions: https://snapshot.debian.org/package/qt6-base/). Its files:", ""]
    text += ["   " + line.strip() for line in source.splitlines() if line.startswith(" ")]
    configured = fields.get("Configured with", "")
    text += ["", "   Built with MinGW-w64 (x86-64, POSIX threads) and Qt's own tools of the same",
             "   version, configured with:", f"   {configured}", "",
             "   Running Verloom with another Qt: verloom.exe loads the Qt DLLs above from its own",
             "   folder, and the plug-ins from platforms\\ and styles\\ there. Copy this folder",
             "   to a folder of your own, put in place of those DLLs the same ones of a Qt 6.8",
             "   built with MinGW-w64 for x86-64, and start verloom.exe there. (In the folder",
             "   under Program Files only an administrator may replace them.)", "",
             "   Qt carries in these DLLs the following code of others:", ""]
    # Each component's own licence files, by the attribution entry it came from.
    attributions = json.loads((prefix / "licenses" / "attributions.json").read_text(encoding="utf-8"))
    ids, covered = {"LGPL-3.0-only", "GPL-3.0-only"}, set()
    seen, own = set(), []
    for package in bundled:
        name = package["PackageName"].split("_Attribution_")[-1]
        licence = package.get("PackageLicenseConcluded", "NOASSERTION")
        key = (name, package.get("PackageVersion"), licence)
        if key in seen:
            continue
        seen.add(key)
        text.append(f"   - {name} {package.get('PackageVersion', '')}: {licence}")
        for line in package.get("PackageCopyrightText", "").splitlines():
            if line.strip() and line.strip() != "NOASSERTION":
                text.append(f"       {line.strip()}")
        entry = re.search(r"extracted from:\s*\S*?/qtbase/(\S+)\s+Entry index: (\d+)", package.get("PackageComment", ""))
        licence_text = attributions.get(f"{entry.group(1)}#{entry.group(2)}") if entry else None
        if licence_text:
            own.append((name, licence_text))
            covered.update(qt_sbom.licence_ids(licence))
        else:
            ids.update(qt_sbom.licence_ids(licence))

    text += ["", "2. The MinGW-w64 runtime: " + ", ".join(Path(dll).name for dll in runtime), ""]
    copyrights = {}
    for dll in runtime:
        name, package_version = debian_package(dll)
        text.append(f"   {Path(dll).name}: from Debian's package {name} {package_version}")
        copyright_file = Path("/usr/share/doc") / name / "copyright"
        copyrights[name] = copyright_file.resolve().read_text(encoding="utf-8", errors="replace")
    text += ["", "   libstdc++ and libgcc: GPL-3.0 with the GCC Runtime Library Exception, version 3.1;",
             "   winpthreads: MIT and BSD-3-Clause (their copyright files follow in full).", ""]

    text += [RULE, "The licences' texts", RULE, ""]
    licences = prefix / "licenses"
    for licence in sorted(ids | covered):
        path = licences / f"{licence}.txt"
        body = path.read_text(encoding="utf-8", errors="replace") if path.exists() else extracted.get(licence)
        if body is None and licence in ids:
            raise SystemExit(f"notices.py: no text for the licence {licence}")
        if body is not None:
            text += [f"--- {licence} ---", "", body.strip(), ""]
    for name, body in own:
        text += [f"--- {name}: its own licence files ---", "", body.strip(), ""]
    for name, body in copyrights.items():
        text += [f"--- Debian's copyright file of {name} ---", "", body.strip(), ""]
    out.write_text("\r\n".join(text) + "\r\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        raise SystemExit("usage: notices.py QT_PREFIX VERSION OUT RUNTIME_DLL...")
    main(Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3]), sys.argv[4:])
