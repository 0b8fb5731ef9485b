#!/usr/bin/python3
"""What the project's package lists cost on a fresh Debian 12, measured with apt-get -s.

A fresh machine is modelled as Debian's minimal base: every package of priority "required" with
what it depends on, as apt resolves it against an empty dpkg status (without recommends, with
usr-is-merged as on a fresh merged-/usr system). That set is written as a dpkg status file, and
each list is then simulated against it with `apt-get -s -o Dir::State::status=...`, with an empty
download cache so nothing counts as already downloaded. The sizes are the sums of the "Size"
(download) and "Installed-Size" fields of the exact versions apt chose.

  tools/apt_footprint.py [SETUP_SET ...]     (default: run full)

Needs only apt and python3; reads the package lists apt-get update fetched, changes nothing.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "scripts")


def packages_in(path):
    names = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line.split()[0])
    return names


def records():
    """Every available package version's control record, by (name, version)."""
    out = subprocess.run(["apt-cache", "dumpavail"], capture_output=True, text=True,
                         check=True).stdout
    found = {}
    for block in out.split("\n\n"):
        name = re.search(r"^Package: (\S+)", block, re.M)
        version = re.search(r"^Version: (\S+)", block, re.M)
        if name and version:
            found[(name.group(1), version.group(1))] = block.strip()
    return found


def simulate(status, cache, names, recommends):
    cmd = ["apt-get", "-s", "-o", f"Dir::State::status={status}", "-o",
           f"Dir::Cache::archives={cache}", "-o", "Debug::NoLocking=1", "install"]
    if not recommends:
        cmd.append("--no-install-recommends")
    out = subprocess.run(cmd + names, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"apt-get -s failed:\n{out.stdout}{out.stderr}")
    return re.findall(r"^Inst (\S+) \((\S+)", out.stdout, re.M)


def field(record, name):
    m = re.search(rf"^{name}: (\d+)", record, re.M)
    return int(m.group(1)) if m else 0


def main():
    sets = sys.argv[1:] or ["run", "full"]
    avail = records()
    with tempfile.TemporaryDirectory() as work:
        cache = os.path.join(work, "archives")
        os.makedirs(os.path.join(cache, "partial"))
        empty = os.path.join(work, "empty.status")
        open(empty, "w").close()
        required = sorted({name for (name, _), rec in avail.items()
                           if re.search(r"^Priority: required$", rec, re.M)})
        base = simulate(empty, cache, required + ["usr-is-merged"], recommends=False)
        status = os.path.join(work, "base.status")
        with open(status, "w") as f:
            for name, version in base:
                rec = avail[(name, version)]
                f.write(rec.replace(f"Package: {name}\n",
                                    f"Package: {name}\nStatus: install ok installed\n", 1))
                f.write("\n\n")
        print(f"fresh base: {len(base)} packages (priority required and their dependencies)")
        for which in sets:
            lists = [("apt-packages-run.txt", False)] if which == "run" else [
                ("apt-packages.txt", False), ("apt-packages-with-recommends.txt", True)]
            chosen = set()
            for name, recommends in lists:
                chosen.update(simulate(status, cache, packages_in(os.path.join(SCRIPTS, name)),
                                       recommends))
            download = sum(field(avail[p], "Size") for p in chosen)
            installed = sum(field(avail[p], "Installed-Size") for p in chosen) * 1024
            print(f"{which}: {len(chosen)} packages, {download / 1e6:.0f} MB to download, "
                  f"{installed / 1e6:.0f} MB installed")


if __name__ == "__main__":
    main()
