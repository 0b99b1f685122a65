"""The Windows executable as Windows sees it: a 32-bit GUI PE that the loader
may place anywhere and keeps out of executing data, that imports only
Windows' own DLLs and carries one manifest, built with the stack protector
whose canary comes from the system's random generator (advapi32's
SystemFunction036, RtlGenRandom) and not from the crypto provider, aware of each monitor's dpi, and
one icon with an image for every size from 100 % to 200 % and the large one,
with no version block, and no larger than one window and a button need
(400 KB).

usage: pe_check.py duel.exe
"""

import os
import struct
import sys

import pefile

from harness.verdict import Checks, verdict

# What the manifest must say: common controls 6, no elevation, and the dpi
# of each monitor (per-monitor v2 where Windows knows it, else per-monitor).
MANIFEST_NEEDS = ('name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
                  'processorArchitecture="x86"', 'level="asInvoker"',
                  '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">True/PM</dpiAware>',
                  '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">'
                  'PerMonitorV2, PerMonitor</dpiAwareness>')
# The icon's sizes: title bar and taskbar at 100 % to 200 %, and the large
# one for Explorer's big views, which Windows keeps as a PNG.
ICON_SIZES = [16, 32, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# What a program of one window and a button may take on disk.
MOST_BYTES = 400 * 1024

# Windows' own DLLs; anything else would have to ship beside the exe.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll", "advapi32.dll",
               "oleacc.dll", "ole32.dll", "oleaut32.dll"}


# The stack protector's canary source: its run time is linked only where
# protected code refers to the canary, so without the protector it is missing.
CANARY_SOURCE = ("advapi32.dll", "SystemFunction036")
# The legacy crypto provider's calls, which GCC's own libssp draws it with.
CRYPTO_PROVIDER_CALLS = {"CryptAcquireContextA", "CryptAcquireContextW", "CryptGenRandom"}


def check_canary(pe, checks):
    """Where the stack protector's canary comes from."""
    calls = {(entry.dll.decode().lower(), imported.name.decode())
             for entry in pe.DIRECTORY_ENTRY_IMPORT for imported in entry.imports if imported.name}
    checks.that(CANARY_SOURCE in calls, f"no {CANARY_SOURCE[0]}!{CANARY_SOURCE[1]} imported: "
                "no stack protector, or its canary drawn elsewhere")
    crypto = sorted(name for _, name in calls if name in CRYPTO_PROVIDER_CALLS)
    checks.that(not crypto, f"the crypto provider imported for the canary: {crypto}")
    print(f"stack protector's canary: {'!'.join(CANARY_SOURCE) if CANARY_SOURCE in calls else 'none seen'}")


def resource_data(pe, entry):
    """The bytes of a resource's first language."""
    data = entry.directory.entries[0].data.struct
    return pe.get_data(data.OffsetToData, data.Size)


def check_icon(pe, resources, checks):
    """The one icon group's images."""
    groups = resources.get(pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    if not checks.that(groups is not None and len(groups.directory.entries) == 1, "no single icon group"):
        return
    images = {entry.id: entry for entry in resources[pefile.RESOURCE_TYPE["RT_ICON"]].directory.entries}
    group = resource_data(pe, groups.directory.entries[0])
    _, _, count = struct.unpack_from("<HHH", group)
    sizes = []
    for index in range(count):
        width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        size = width or 256
        sizes.append(size)
        checks.that((width, bits) == (height, 32),
                    f"icon image {index}: {width or 256} x {height or 256} at {bits} bits, "
                    "not square at 32 bits")
        is_png = resource_data(pe, images[image_id]).startswith(PNG_SIGNATURE)
        checks.that(is_png == (size == 256), f"the {size} px icon image is {'' if is_png else 'not '}a PNG")
    checks.that(sorted(sizes) == ICON_SIZES, f"icon sizes {sorted(sizes)}, not {ICON_SIZES}")
    print(f"icon sizes: {', '.join(map(str, sorted(sizes)))}")


def check(path):
    pe = pefile.PE(path)
    checks = Checks()
    checks.that(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
                f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
    checks.that(pe.OPTIONAL_HEADER.Magic == 0x10B, "not PE32")
    checks.that(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
                f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not GUI")

    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    for flag in ("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"):
        checks.that(characteristics & pefile.DLL_CHARACTERISTICS[flag],
                    f"not marked {flag.removeprefix('IMAGE_DLLCHARACTERISTICS_')}")
    # Without its relocations the loader cannot move the image, whatever the flag says.
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    checks.that(not pe.FILE_HEADER.IMAGE_FILE_RELOCS_STRIPPED and relocations.Size != 0,
                "no base relocations")

    imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    checks.that(not (imports - SYSTEM_DLLS),
                f"imports DLLs that Windows lacks: {sorted(imports - SYSTEM_DLLS)}")

    check_canary(pe, checks)

    resources = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        resources[kind.id] = kind
    manifests = resources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"])
    if checks.that(manifests is not None and len(manifests.directory.entries) == 1
                   and manifests.directory.entries[0].id == 1, "no single RT_MANIFEST with id 1"):
        text = resource_data(pe, manifests.directory.entries[0]).decode("utf-8")
        for needed in MANIFEST_NEEDS:
            checks.that(needed in text, f"manifest lacks {needed}")
    check_icon(pe, resources, checks)
    checks.that(pefile.RESOURCE_TYPE["RT_VERSION"] not in resources, "a version resource is present")

    size = os.path.getsize(path)
    checks.that(size <= MOST_BYTES,
                f"{size / 1024:.0f} KB, more than the {MOST_BYTES // 1024} KB one window and a button need")
    print(f"imports: {', '.join(sorted(imports))}")
    print(f"size: {size / 1024:.0f} KB")
    return verdict(checks)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
