#!/usr/bin/env python3
"""sbom.py deb PACKAGE OUT | sbom.py msi PACKAGE QT_PREFIX OUT: writes the SPDX 2.3 JSON
bill of materials of PACKAGE (a verloom .deb or verloom.msi) to OUT, from the package
itself and what built it: every file it installs with its SHA-1 and SHA-256, Verloom,
every third-party component with its version, licence and a CPE or purl (for the MSI,
Qt's own from Qt's SBOM in QT_PREFIX), the Debian source packages, and the toolchain.
Times come from SOURCE_DATE_EPOCH, so the same package gives the same document."""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import quote

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qt_sbom  # noqa: E402

VERLOOM_LICENCE = "LicenseRef-Ostrel-Proprietary"
VERLOOM_LICENCE_TEXT = (Path(__file__).resolve().parent / "licence-terms.txt").read_text(encoding="utf-8").strip()
# What builds each package: Debian's packages, their versions read on the building machine.
TOOLCHAIN = {
    "deb": ["g++", "cmake", "ninja-build", "qt6-base-dev-tools", "dpkg-dev"],
    "msi": ["g++-mingw-w64-x86-64-posix", "binutils-mingw-w64-x86-64", "mingw-w64-x86-64-dev",
            "cmake", "ninja-build", "qt6-base-dev-tools", "wixl", "msitools"],
}


def run(*command: str) -> str:
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def installed(name: str):
    """(version, source package, source version) of an installed Debian package, or None."""
    try:
        out = run("dpkg-query", "-W", "-f=${Version}\t${source:Package}\t${source:Version}", name)
    except subprocess.CalledProcessError:
        return None
    return tuple(out.split("\t"))


def release() -> str:
    fields = dict(line.split("=", 1) for line in Path("/etc/os-release").read_text().splitlines() if "=" in line)
    return fields.get("VERSION_ID", "").strip('"')


def spdx_id(text: str) -> str:
    return "".join(c if c.isalnum() or c in ".-" else "-" for c in text)


def debian_package(name: str, version: str, purpose: str, arch: str = "amd64", comment: str = "", source=None):
    purl = f"pkg:deb/debian/{name}@{quote(version, safe='')}?arch={arch}&distro=debian-{release()}"
    package = {
        "SPDXID": f"SPDXRef-Debian-{spdx_id(name)}-{arch}",
        "name": name,
        "versionInfo": version,
        "supplier": "Organization: Debian",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "NOASSERTION",
        "copyrightText": "NOASSERTION",
        "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl", "referenceLocator": purl}],
        "primaryPackagePurpose": purpose,
    }
    if comment:
        package["comment"] = comment
    if source and source[0]:
        package["sourceInfo"] = f"built from the Debian source package {source[0]} {source[1] or version}"
    return package


def files_of(root: Path, package_id: str):
    """Every file under root as an SPDX file, sorted by name, and the package's
    verification code (SPDX 2.3, clause 7.9)."""
    files, sha1s = [], []
    for path in sorted(p for p in root.rglob("*") if p.is_file() and not p.is_symlink()):
        data = path.read_bytes()
        sha1, sha256 = hashlib.sha1(data).hexdigest(), hashlib.sha256(data).hexdigest()
        sha1s.append(sha1)
        name = "./" + path.relative_to(root).as_posix()
        files.append({
            "SPDXID": "SPDXRef-File-" + hashlib.sha256(name.encode()).hexdigest()[:16],
            "fileName": name,
            "checksums": [{"algorithm": "SHA1", "checksumValue": sha1},
                          {"algorithm": "SHA256", "checksumValue": sha256}],
            "licenseConcluded": "NOASSERTION",
            "copyrightText": "NOASSERTION",
        })
    code = hashlib.sha1("".join(sorted(sha1s)).encode()).hexdigest()
    return files, code


def qt_packages(prefix: Path):
    """Qt and the code of others it carries, from Qt's own SBOM, as SPDX JSON packages;
    and the texts of the licences they name by LicenseRef."""
    sbom = next((prefix / "sbom").glob("qtbase-*.spdx"))
    packages, licences = qt_sbom.read(sbom)
    wanted = [p for p in packages if p.get("SPDXID") == "SPDXRef-Package-qtbase"] + qt_sbom.third_party(packages)
    out, named = [], set()
    for p in wanted:
        refs = []
        for ref in p["ExternalRef"]:
            category, kind, locator = ref.split(" ", 2)
            refs.append({"referenceCategory": category.replace("_", "-"), "referenceType": kind,
                         "referenceLocator": locator})
        licence = p.get("PackageLicenseConcluded", "NOASSERTION")
        if p["SPDXID"] == "SPDXRef-Package-qtbase":
            licence = "LGPL-3.0-only"  # how Verloom uses it
        named.update(i for i in qt_sbom.licence_ids(licence) if i.startswith("LicenseRef-"))
        out.append({
            "SPDXID": p["SPDXID"].replace("SPDXRef-Package-", "SPDXRef-Qt-"),
            "name": p["PackageName"],
            "versionInfo": p.get("PackageVersion", "NOASSERTION"),
            "supplier": p.get("PackageSupplier", "NOASSERTION"),
            "downloadLocation": p.get("PackageDownloadLocation", "NOASSERTION"),
            "filesAnalyzed": False,
            "licenseConcluded": licence,
            "licenseDeclared": licence,
            "copyrightText": p.get("PackageCopyrightText", "NOASSERTION") or "NOASSERTION",
            "externalRefs": refs,
            "primaryPackagePurpose": "LIBRARY",
        })
    extracted = [{"licenseId": i, "name": i[len("LicenseRef-"):], "extractedText": licences[i]}
                 for i in sorted(named) if i in licences]
    return out, extracted


def main(kind: str, package_path: Path, out: Path, qt_prefix: Path = None) -> None:
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
    data = package_path.read_bytes()
    digest = hashlib.sha256(data).hexdigest()
    version = None
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        if kind == "deb":
            run("dpkg-deb", "-x", str(package_path), tmp)
            version = run("dpkg-deb", "-f", str(package_path), "Version").strip()
            depends = run("dpkg-deb", "-f", str(package_path), "Depends").strip()
        else:
            run("msiextract", "-C", tmp, str(package_path))
            version = [line.split("\t")[1] for line in run("msiinfo", "export", str(package_path), "Property").splitlines()
                       if line.startswith("ProductVersion\t")][0].strip()
        files, code = files_of(root, "SPDXRef-Package-verloom")

    verloom = {
        "SPDXID": "SPDXRef-Package-verloom",
        "name": "verloom",
        "versionInfo": version,
        "packageFileName": package_path.name,
        "supplier": "Organization: Ostrel",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": True,
        "packageVerificationCode": {"packageVerificationCodeValue": code},
        "checksums": [{"algorithm": "SHA256", "checksumValue": digest}],
        "licenseConcluded": VERLOOM_LICENCE,
        "licenseDeclared": VERLOOM_LICENCE,
        "licenseInfoFromFiles": ["NOASSERTION"],
        "copyrightText": "Copyright Ostrel",
        "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                          "referenceLocator": f"pkg:generic/ostrel/verloom@{version}"}],
        "primaryPackagePurpose": "INSTALL",
    }
    packages, extracted = [verloom], [{"licenseId": VERLOOM_LICENCE, "name": "Ostrel proprietary licence",
                                       "extractedText": VERLOOM_LICENCE_TEXT}]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": "SPDXRef-Package-verloom"}]
    relationships += [{"spdxElementId": "SPDXRef-Package-verloom", "relationshipType": "CONTAINS",
                       "relatedSpdxElement": f["SPDXID"]} for f in files]

    def add(package, relation, this_first=False):
        packages.append(package)
        pair = (package["SPDXID"], "SPDXRef-Package-verloom")
        if this_first:
            pair = pair[::-1]
        relationships.append({"spdxElementId": pair[0], "relationshipType": relation, "relatedSpdxElement": pair[1]})

    if kind == "deb":
        # What the package runs on: its dependencies, as the building machine had them.
        for alternative in depends.split(","):
            name = alternative.split("|")[0].split("(")[0].strip()
            found = installed(name)
            if found:
                add(debian_package(name, found[0], "LIBRARY", source=found[1:]), "DEPENDS_ON", this_first=True)
    else:
        qt, qt_licences = qt_packages(qt_prefix)
        for p in qt:
            add(p, "CONTAINS", this_first=True)
        extracted += qt_licences
        source = dict(line.split(": ", 1) for line in (qt_prefix / "source.txt").read_text().splitlines()
                      if ": " in line and not line.startswith(" "))
        qt_source = debian_package(source["Source"], source["Version"], "SOURCE", arch="source",
                                   comment="Qt for Windows is built from this source package, Debian's patches applied")
        packages.append(qt_source)
        relationships.append({"spdxElementId": "SPDXRef-Qt-qtbase", "relationshipType": "GENERATED_FROM",
                              "relatedSpdxElement": qt_source["SPDXID"]})
        # MinGW-w64's runtime, as DLLs in the folder.
        for name in ("gcc-mingw-w64-x86-64-posix-runtime", "mingw-w64-x86-64-dev"):
            found = installed(name)
            if found:
                add(debian_package(name, found[0], "LIBRARY",
                                   comment="libstdc++-6.dll, libgcc_s_seh-1.dll" if "gcc" in name else "libwinpthread-1.dll",
                                   source=found[1:]),
                    "CONTAINS", this_first=True)
    listed = {p["SPDXID"] for p in packages}
    for tool in TOOLCHAIN[kind]:
        found = installed(tool)
        if not found:
            continue
        package = debian_package(tool, found[0], "APPLICATION", source=found[1:])
        if package["SPDXID"] in listed:  # a part of the package that also builds it
            relationships.append({"spdxElementId": package["SPDXID"], "relationshipType": "BUILD_TOOL_OF",
                                  "relatedSpdxElement": "SPDXRef-Package-verloom"})
        else:
            add(package, "BUILD_TOOL_OF")

    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"{package_path.name}",
        "documentNamespace": f"https://ostrel.invalid/spdx/verloom/{version}/{package_path.name}-{digest}",
        "creationInfo": {
            "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "creators": ["Organization: Ostrel", "Tool: verloom-sbom.py"],
        },
        "documentDescribes": ["SPDXRef-Package-verloom"],
        "packages": packages,
        "files": files,
        "hasExtractedLicensingInfos": extracted,
        "relationships": relationships,
    }
    out.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "deb":
        main("deb", Path(sys.argv[2]), Path(sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1] == "msi":
        main("msi", Path(sys.argv[2]), Path(sys.argv[4]), Path(sys.argv[3]))
    else:
        raise SystemExit("usage: sbom.py deb PACKAGE OUT | sbom.py msi PACKAGE QT_PREFIX OUT")
