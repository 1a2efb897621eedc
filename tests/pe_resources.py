#!/usr/bin/env python3
"""Reads the resources of Windows programs (PE files) and checks what Windows shows of each:
the manifest (UTF-8 as the ANSI code page, long paths, the user's own rights), the version
information (product, version, description, copyright; in Russian and English) and the icon
(16, 32 and 48 pixels at least).

    pe_resources.py --version 1.0.0 PROGRAM.exe...

Exit status: 0 every program has them, 1 one lacks something (the message says what).
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class Lacking(Exception):
    pass


def resources(data):
    """{(type, name, language): bytes} of the PE file's resource section."""
    if data[:2] != b"MZ":
        raise Lacking("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise Lacking("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    if size == 0:
        raise Lacking("no resource section")
    table = optional + optional_size

    def offset_of(address):
        for i in range(sections):
            virtual_size, virtual, raw_size, raw = struct.unpack_from("<IIII", data,
                                                                      table + 40 * i + 8)
            if virtual <= address < virtual + max(virtual_size, raw_size):
                return raw + address - virtual
        raise Lacking(f"resource address {address:#x} lies in no section")

    base = offset_of(rva)
    found = {}

    def walk(at, path):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            key = path + (name if name < 0x80000000 else f"name@{name & 0x7FFFFFFF:#x}",)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key)
            else:
                address, length = struct.unpack_from("<II", data, base + target)
                start = offset_of(address)
                found[key] = data[start:start + length]

    walk(0, ())
    return found


def version_info(blob):
    """The fixed file version and {language block: {key: value}} of a VS_VERSIONINFO."""

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", blob, at)
        end = at + length
        key_end = at + 6
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        value = blob[value_at:value_at + value_size]
        children = []
        child = (value_at + value_size + 3) & ~3
        while child < end:
            children.append(node(child))
            child = (child + struct.unpack_from("<H", blob, child)[0] + 3) & ~3
        return key, kind, value, children

    key, _, fixed, children = node(0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise Lacking("the version information is not a VS_VERSIONINFO")
    ms, ls = struct.unpack_from("<II", fixed, 8)
    file_version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    tables = {}
    for name, _, _, blocks in children:
        if name != "StringFileInfo":
            continue
        for language, _, _, strings in blocks:
            tables[language] = {k: v.decode("utf-16-le").rstrip("\0") for k, _, v, _ in strings}
    return file_version, tables


def check_program(path, version):
    with open(path, "rb") as f:
        found = resources(f.read())

    def of_type(kind):
        return {key[1:]: value for key, value in found.items() if key[0] == kind}

    manifests = of_type(RT_MANIFEST)
    if not manifests:
        raise Lacking("no manifest")
    manifest = ElementTree.fromstring(next(iter(manifests.values())))
    settings = {element.tag.split("}")[1]: (element.text or "").strip()
                for element in manifest.iter() if "}" in element.tag}
    levels = [element.get("level") for element in manifest.iter()
              if element.tag.endswith("}requestedExecutionLevel")]
    for setting, wanted in [("activeCodePage", "UTF-8"), ("longPathAware", "true")]:
        if settings.get(setting) != wanted:
            raise Lacking(f"the manifest's {setting} is {settings.get(setting)!r}")
    if levels != ["asInvoker"]:
        raise Lacking(f"the manifest asks for the execution level {levels}")

    versions = of_type(RT_VERSION)
    if len(versions) != 1:
        raise Lacking(f"{len(versions)} version resources")
    file_version, tables = version_info(next(iter(versions.values())))
    wanted_version = tuple(int(part) for part in version.split(".")) + (0,)
    if file_version != wanted_version[:4]:
        raise Lacking(f"the file version is {file_version}, not {version}")
    if sorted(language.lower() for language in tables) != ["040904b0", "041904b0"]:
        raise Lacking(f"the version information's languages are {sorted(tables)}")
    for language, strings in tables.items():
        for key in ("ProductName", "FileDescription", "LegalCopyright", "CompanyName"):
            if not strings.get(key):
                raise Lacking(f"{language}: no {key}")
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != version:
                raise Lacking(f"{language}: {key} is {strings.get(key)!r}")
    russian = next(strings for language, strings in tables.items() if language[:4] == "0419")
    if not any("а" <= c <= "я" for c in russian["FileDescription"]):
        raise Lacking(f"the Russian description is {russian['FileDescription']!r}")

    groups = of_type(RT_GROUP_ICON)
    if not groups:
        raise Lacking("no icon")
    group = next(iter(groups.values()))
    count = struct.unpack_from("<HHH", group)[2]
    icons = {key[0] for key in of_type(RT_ICON)}
    sizes = set()
    for i in range(count):
        width, _, _, _, _, _, _, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        if number not in icons:
            raise Lacking(f"the icon's image {number} is missing")
        sizes.add(width or 256)
    if not {16, 32, 48} <= sizes:
        raise Lacking(f"the icon's sizes are {sorted(sizes)}")
    return russian["FileDescription"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    failed = False
    for path in args.programs:
        try:
            description = check_program(path, args.version)
            print(f"{path}: manifest, version {args.version} ({description}), icon")
        except (Lacking, struct.error, ElementTree.ParseError, StopIteration) as lack:
            print(f"{path}: {lack or type(lack).__name__}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
