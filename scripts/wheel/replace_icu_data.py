"""Puts the empty ICU data library in place of the one a repaired wheel carries.

    python replace_icu_data.py WHEEL DATA_DIR

auditwheel (Linux) and delocate (macOS) copy ICU's data library into the
wheel beside libicuuc; bidsift never reads that data (see icu_data.sh). This
replaces the copied file's contents by the library in DATA_DIR, keeping the
name the repair tool gave it and its soname or install name, so that
libicuuc still finds it, and rewrites the wheel's RECORD. The wheel is
changed in place.
"""

import base64
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile


def record_hash(data):
    digest = hashlib.sha256(data).digest()
    return "sha256=" + base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


def empty_library(data_dir):
    """The one real file (not a link) among the libraries in DATA_DIR."""
    found = [p for p in pathlib.Path(data_dir).glob("libicudata*") if not p.is_symlink()]
    if len(found) != 1:
        sys.exit(f"expected one ICU data library in {data_dir}, found {found}")
    return found[0]


def adapted(replacement, original, work):
    """The replacement library's bytes, with the original's soname (ELF) or
    install name (Mach-O), and signed again on macOS."""
    old = work / "old"
    old.write_bytes(original)
    new = work / "new"
    shutil.copyfile(replacement, new)
    if original[:4] == b"\x7fELF":
        soname = subprocess.run(["patchelf", "--print-soname", str(old)], check=True,
                                capture_output=True, text=True).stdout.strip()
        subprocess.run(["patchelf", "--set-soname", soname, str(new)], check=True)
    else:
        lines = subprocess.run(["otool", "-D", str(old)], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        subprocess.run(["install_name_tool", "-id", lines[-1].strip(), str(new)], check=True)
        subprocess.run(["codesign", "--force", "--sign", "-", str(new)], check=True)
    return new.read_bytes()


def main():
    wheel, data_dir = pathlib.Path(sys.argv[1]), sys.argv[2]
    with zipfile.ZipFile(wheel) as zin:
        infos = zin.infolist()
        targets = [i for i in infos if os.path.basename(i.filename).startswith("libicudata")]
        if len(targets) != 1:
            sys.exit(f"{wheel}: expected one bundled ICU data library, found "
                     f"{[i.filename for i in targets]}")
        target = targets[0]
        with tempfile.TemporaryDirectory() as tmp:
            new_data = adapted(empty_library(data_dir), zin.read(target), pathlib.Path(tmp))
        record = next(i for i in infos if i.filename.endswith(".dist-info/RECORD"))
        lines = []
        for line in zin.read(record).decode().splitlines():
            if line.split(",")[0] == target.filename:
                line = f"{target.filename},{record_hash(new_data)},{len(new_data)}"
            lines.append(line)
        out = wheel.with_suffix(".tmp")
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
            for info in infos:
                if info.filename == target.filename:
                    data = new_data
                elif info.filename == record.filename:
                    data = ("\n".join(lines) + "\n").encode()
                else:
                    data = zin.read(info)
                zout.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)
    out.replace(wheel)
    print(f"{wheel.name}: {target.filename} {target.file_size} -> {len(new_data)} bytes")


if __name__ == "__main__":
    main()
