"""The Windows executable as Windows sees it: a 32-bit GUI PE that imports
only Windows' own DLLs and carries one manifest and one icon, with no
version block.

usage: pe_check.py duel.exe
"""

import os
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from verdict import verdict  # noqa: E402

# Windows' own DLLs; anything else would have to ship beside the exe.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll", "advapi32.dll",
               "oleacc.dll", "ole32.dll", "oleaut32.dll"}


def check(path):
    pe = pefile.PE(path)
    failures = []
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        failures.append("not PE32")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        failures.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not GUI")

    imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    if imports - SYSTEM_DLLS:
        failures.append(f"imports DLLs that Windows lacks: {sorted(imports - SYSTEM_DLLS)}")

    resources = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        resources[kind.id] = kind
    manifests = resources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"])
    if manifests is None or len(manifests.directory.entries) != 1 or manifests.directory.entries[0].id != 1:
        failures.append("no single RT_MANIFEST with id 1")
    else:
        data_entry = manifests.directory.entries[0].directory.entries[0].data.struct
        text = pe.get_data(data_entry.OffsetToData, data_entry.Size).decode("utf-8")
        for needed in ('name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
                       'processorArchitecture="x86"', 'level="asInvoker"'):
            if needed not in text:
                failures.append(f"manifest lacks {needed}")
    if pefile.RESOURCE_TYPE["RT_GROUP_ICON"] not in resources:
        failures.append("no icon group")
    if pefile.RESOURCE_TYPE["RT_VERSION"] in resources:
        failures.append("a version resource is present")

    print(f"imports: {', '.join(sorted(imports))}")
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
