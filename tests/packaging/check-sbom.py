#!/usr/bin/env python3
"""check-sbom.py PACKAGE SBOM: prints what is wrong with SBOM, the bill of materials of
PACKAGE (a .deb or an .msi), and nothing where all is right: it must be valid SPDX 2.3
(spdx-2.3.schema.json: the fields every SPDX 2.3 document must have, their forms and values),
every identifier it refers to must be defined, and it must list exactly the files
PACKAGE installs, each with its SHA-1 and SHA-256, Verloom with the package's version and
hash, and every other component with a version, a licence and a purl or CPE.
check-sbom.py --validator SBOM: what SPDX's own validator finds wrong with SBOM."""
import hashlib
import json
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema

HERE = Path(__file__).resolve().parent


def unpack(package: Path, into: str) -> None:
    if package.suffix == ".deb":
        subprocess.run(["dpkg-deb", "-x", str(package), into], check=True)
    else:
        subprocess.run(["msiextract", "-C", into, str(package)], check=True, capture_output=True)


def main(package: Path, sbom_path: Path) -> list:
    problems = []
    document = json.loads(sbom_path.read_text(encoding="utf-8"))
    schema = json.loads((HERE / "spdx-2.3.schema.json").read_text(encoding="utf-8"))
    for error in jsonschema.Draft7Validator(schema).iter_errors(document):
        problems.append(f"not SPDX 2.3: {'/'.join(map(str, error.absolute_path))}: {error.message}")

    ids = [e["SPDXID"] for e in document.get("packages", []) + document.get("files", [])]
    for twice in sorted({i for i in ids if ids.count(i) > 1}):
        problems.append(f"{twice}: defined more than once")
    packages = {p["SPDXID"]: p for p in document.get("packages", [])}
    files = {f["fileName"]: f for f in document.get("files", [])}
    defined = set(packages) | {f["SPDXID"] for f in files.values()} | {"SPDXRef-DOCUMENT"}
    for relation in document.get("relationships", []):
        for end in (relation["spdxElementId"], relation["relatedSpdxElement"]):
            if end not in defined and end not in ("NONE", "NOASSERTION"):
                problems.append(f"a relationship names {end}, which the document does not define")

    with tempfile.TemporaryDirectory() as tmp:
        unpack(package, tmp)
        root = Path(tmp)
        installed = {}
        for path in sorted(p for p in root.rglob("*") if p.is_file() and not p.is_symlink()):
            data = path.read_bytes()
            installed["./" + path.relative_to(root).as_posix()] = (hashlib.sha1(data).hexdigest(),
                                                                   hashlib.sha256(data).hexdigest())
    for name, (sha1, sha256) in installed.items():
        listed = files.get(name)
        if listed is None:
            problems.append(f"{name}: installed, not listed")
            continue
        sums = {c["algorithm"]: c["checksumValue"] for c in listed["checksums"]}
        if sums.get("SHA1") != sha1 or sums.get("SHA256") != sha256:
            problems.append(f"{name}: listed with other hashes than the file's")
    for name in sorted(set(files) - set(installed)):
        problems.append(f"{name}: listed, not installed")

    verloom = packages.get("SPDXRef-Package-verloom")
    digest = hashlib.sha256(package.read_bytes()).hexdigest()
    if verloom is None:
        problems.append("Verloom itself is not listed")
    elif {"algorithm": "SHA256", "checksumValue": digest} not in verloom.get("checksums", []):
        problems.append("Verloom is listed without the package's SHA-256")
    for p in packages.values():
        if p is verloom:
            continue
        kinds = {r["referenceType"] for r in p.get("externalRefs", [])}
        if not p.get("versionInfo") or not p.get("licenseConcluded") or not kinds & {"purl", "cpe23Type", "cpe22Type"}:
            problems.append(f"{p['name']}: without a version, a licence or a purl or CPE")
    return problems


def validator_problems(sbom_path: Path) -> list:
    """What SPDX's own tools (spdx_tools, Debian's python3-spdx-tools) find wrong with the
    document: SPDX 2.3's rules on identifiers, licence expressions, checksums,
    relationships and the rest, beyond what the schema can say."""
    from spdx_tools.spdx.parser.parse_anything import parse_file
    from spdx_tools.spdx.validation.document_validator import validate_full_spdx_document

    try:
        document = parse_file(str(sbom_path))
    except Exception as error:  # the tools' parser says why in its own exception types
        return [f"spdx-tools cannot read it: {error}"]
    return [f"spdx-tools: {m.validation_message}" for m in validate_full_spdx_document(document, "SPDX-2.3")]


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--validator":
        found = validator_problems(Path(sys.argv[2]))
        print("\n".join(found[:20]))
        sys.exit(1 if found else 0)
    if len(sys.argv) != 3:
        raise SystemExit("usage: check-sbom.py PACKAGE SBOM | check-sbom.py --validator SBOM")
    found = main(Path(sys.argv[1]), Path(sys.argv[2]))
    print("\n".join(found[:20]))
    sys.exit(1 if found else 0)
