#!/usr/bin/env python3
"""The set-up scripts install and build only what each command needs, and
no install starts a service. Each script runs from a copy of the scripts
folder with apt-get, dpkg-query, sudo, id, npm, systemctl, cmake and the
workstation itself replaced by programs that only write down how they were
called, so nothing is installed, built or started.

usage: setup_scripts_test.py SOURCE_ROOT
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

# Packages a newcomer starting the workstation must not get: test libraries,
# compilers of other flavours, readers and data of the tests only, and
# anything that ships a system service.
TEST_ONLY = ["libgtest-dev", "libbenchmark-dev", "clang-14", "lld", "xvfb", "chromium", "lilypond",
             "openssh-server", "sshpass", "freedink-data", "pingus-data", "fluid-soundfont-gm", "openmpt123"]
# What building and running the workstation cannot do without.
RUN_NEEDS = ["cmake", "ninja-build", "libsdl2-dev", "libasmjit-dev", "libavformat-dev", "libssh-dev", "nodejs"]

STUB = """#!/bin/sh
printf '%s' "$(basename "$0")" >> "$STUB_LOG"
for a in "$@"; do printf ' %s' "$a" >> "$STUB_LOG"; done
printf '\\n' >> "$STUB_LOG"
"""
STUBS = {
    # nothing is installed yet
    "dpkg-query": STUB + "exit 1\n",
    "apt-get": STUB,
    "npm": STUB,
    "systemctl": STUB,
    "cmake": STUB,
    # as an ordinary user, so every change to the system goes through sudo,
    # which only writes the change down (and finds no file there)
    "id": "#!/bin/sh\necho 1000\n",
    "sudo": STUB + "[ \"$1\" = tee ] && cat >/dev/null\n[ \"$1\" = test ] && exit 1\n"
            "[ \"$1\" = apt-get ] && shift && exec apt-get \"$@\"\nexit 0\n",
}


def run_script(root, script, args, stubs_over=None):
    """The stubs' calls, one list of words each, of `bash scripts/<script> args`."""
    work = pathlib.Path(tempfile.mkdtemp(prefix="setup_scripts_"))
    try:
        shutil.copytree(root / "scripts", work / "scripts")
        stubs = work / "stubs"
        stubs.mkdir()
        for name, text in dict(STUBS, **(stubs_over or {})).items():
            (stubs / name).write_text(text)
            (stubs / name).chmod(0o755)
        dist = work / "build" / "release" / "dist"
        dist.mkdir(parents=True)
        (dist / "tovudesk").write_text(STUB.replace('"$(basename "$0")"', "tovudesk"))
        (dist / "tovudesk").chmod(0o755)
        log = work / "calls"
        log.write_text("")
        env = dict(os.environ, PATH=f"{stubs}:{os.environ['PATH']}", STUB_LOG=str(log))
        done = subprocess.run(["bash", str(work / "scripts" / script), *args], cwd=work, env=env,
                              capture_output=True, text=True, timeout=60)
        calls = [line.split(" ") for line in log.read_text().splitlines()]
        return done.returncode, calls, done.stderr
    finally:
        shutil.rmtree(work, ignore_errors=True)


def installed_packages(calls):
    out = []
    for words in calls:
        if words[:2] == ["apt-get", "install"]:
            out += [w for w in words[2:] if not w.startswith("-")]
    return out


def check_install(root, which, problems):
    rc, calls, err = run_script(root, "install-deps.sh", [which] if which else [])
    if rc != 0:
        problems.append(f"install-deps.sh {which}: exit status {rc}: {err}")
        return
    packages = installed_packages(calls)
    if which == "run":
        for p in TEST_ONLY:
            if p in packages:
                problems.append(f"install-deps.sh run installs {p}, which only the tests need")
    else:
        for p in TEST_ONLY:
            if p not in packages:
                problems.append(f"install-deps.sh {which or '(no set)'} does not install {p}")
    for p in RUN_NEEDS:
        if p not in packages:
            problems.append(f"install-deps.sh {which or '(no set)'} does not install {p}")
    # Every install runs while a policy refusing service starts is in place,
    # and the policy goes again afterwards.
    policy_on = False
    for words in calls:
        if words[:3] == ["sudo", "tee", "/usr/sbin/policy-rc.d"]:
            policy_on = True
        elif words[:3] == ["sudo", "rm", "-f"] and words[3:] == ["/usr/sbin/policy-rc.d"]:
            policy_on = False
        elif words[:2] == ["apt-get", "install"] and not policy_on:
            problems.append(f"install-deps.sh {which}: `{' '.join(words)}` runs with service starts allowed")
    if policy_on:
        problems.append(f"install-deps.sh {which}: the policy refusing service starts is left behind")
    if "openssh-server" in packages:
        touched = any(w[:3] == ["sudo", "touch", "/etc/ssh/sshd_not_to_be_run"] for w in calls)
        first_install = next(i for i, w in enumerate(calls) if w[:2] == ["apt-get", "install"])
        touched_before = any(w[:3] == ["sudo", "touch", "/etc/ssh/sshd_not_to_be_run"]
                             for w in calls[:first_install])
        disabled = any(w[:2] == ["sudo", "systemctl"] and "disable" in w and "ssh.service" in w for w in calls)
        if not (touched and touched_before and disabled):
            problems.append(f"install-deps.sh {which}: the SSH server is installed with its service live")
    if "fluidsynth" in packages:
        if not any(w[:3] == ["sudo", "systemctl", "--global"] and "disable" in w and "fluidsynth.service" in w
                   for w in calls):
            problems.append(f"install-deps.sh {which}: FluidSynth's server is left enabled for every login")


def check_failed_install(root, problems):
    # A failing (or interrupted) install fails the script and still takes the
    # policy away again.
    rc, calls, _ = run_script(root, "install-deps.sh", ["run"], {"apt-get": STUB + "[ \"$1\" = install ] && exit 100\nexit 0\n"})
    if rc == 0:
        problems.append("install-deps.sh run: a failed apt-get install is reported as success")
    wrote = sum(1 for w in calls if w[:3] == ["sudo", "tee", "/usr/sbin/policy-rc.d"])
    removed = sum(1 for w in calls if w[:4] == ["sudo", "rm", "-f", "/usr/sbin/policy-rc.d"])
    if wrote == 0 or removed < wrote:
        problems.append("install-deps.sh run: a failed install leaves the policy refusing service starts")


def check_unreachable_registry(root, problems):
    # The lexicon is optional: an npm registry out of reach leaves the set-up
    # going, with a word of what the run folder then lacks, and run.sh still
    # builds and starts the workstation.
    failing_npm = {"npm": STUB + "echo 'npm error code ECONNREFUSED' >&2\nexit 1\n"}
    rc, calls, err = run_script(root, "install-deps.sh", ["run"], failing_npm)
    if rc != 0:
        problems.append(f"install-deps.sh run: an unreachable npm registry stops the set-up (exit status {rc})")
    elif "cmu-pronouncing-dictionary" not in err or "lexicon" not in err:
        problems.append(f"install-deps.sh run: an unreachable npm registry passes without a word: {err!r}")
    rc, calls, err = run_script(root, "run.sh", [], failing_npm)
    if rc != 0 or not any(w[0] == "cmake" and "--build" in w for w in calls):
        problems.append(f"run.sh: an unreachable npm registry keeps the run folder from building (exit status {rc})")


def check_run(root, problems):
    rc, calls, err = run_script(root, "run.sh", [])
    if rc != 0:
        problems.append(f"run.sh: exit status {rc}: {err}")
        return
    packages = installed_packages(calls)
    for p in TEST_ONLY:
        if p in packages:
            problems.append(f"run.sh installs {p}, which only the tests need")
    configures = [w for w in calls if w[0] == "cmake" and "-S" in w]
    builds = [w for w in calls if w[0] == "cmake" and "--build" in w]
    if not configures or any(f"-DTOVU_BUILD_{k}=OFF" not in configures[-1] for k in ("TESTS", "BENCH")):
        problems.append(f"run.sh configures the tests or benchmarks: {configures}")
    if not builds or builds[-1][-2:] != ["--target", "dist"]:
        problems.append(f"run.sh builds more than the run folder: {builds}")
    if not calls or calls[-1] != ["tovudesk"]:
        problems.append("run.sh does not start the run folder's tovudesk last")


def check_early_readers(root, problems):
    # Under pipefail a pipe into a reader that leaves early (grep -q, head)
    # fails when the reader goes before the writer is done: the writer dies of
    # SIGPIPE, so a test that matched reads as no match. Bash's printf writes
    # each word on its own, so it happens on a loaded machine.
    early = re.compile(r"\|\s*(grep\s+-\w*q\w*|head)\b")
    for script in sorted((root / "scripts").glob("*.sh")):
        text = script.read_text()
        if "pipefail" not in text:
            continue
        for n, line in enumerate(text.splitlines(), 1):
            code = line.split("#", 1)[0] if line.lstrip().startswith("#") else line
            if early.search(code) and "|| true" not in code:
                problems.append(f"scripts/{script.name}:{n}: a pipe into a reader that leaves early, under pipefail")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    problems = []
    check_early_readers(root, problems)
    for which in ("run", "test", ""):
        check_install(root, which, problems)
    check_failed_install(root, problems)
    check_unreachable_registry(root, problems)
    check_run(root, problems)
    for p in problems:
        print(p)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
