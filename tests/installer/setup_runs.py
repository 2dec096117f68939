#!/usr/bin/env python3
"""Whole runs of setup.exe under Wine.

The distribution is the zip archive that the build packs, unpacked into a
temporary directory as a user would. Each run starts from a fresh copy of
it, feeds the two pauses through standard input, and checks the exact
standard output (CRLF line ends), the exit code and the files and calls
that the run left.
Most runs use a fake ODBC installer library, placed beside setup.exe as
odbccp32.dll, that answers as the case tells it and logs every call with its
arguments; the others run against Wine's own library.

Message boxes are seen through Wine's relay trace of user32.MessageBoxA
(without a display a box returns at once). Needs WINEPREFIX, which
scripts/test.sh sets; writes only into a temporary directory and that
prefix, and restores the prefix's ODBC registration and system directory
after the run that registers the driver.
"""

import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty
import unittest
import zipfile

ARGS = None  # the command line, parsed in main()

RUN_SECONDS = 60

INTRODUCTION = (
    "\nThis program will install KEL ODBC Driver's components.\n"
    "It should be used only to install the driver in a standalone\n"
    "mode on a computer which doesn't have KEL 4.5 or later installed\n"
    "and will access remote KEL data sources only. You need to have\n"
    "access to a remote KEL SQL Server to access these data sources.\n"
    "Make sure that you have read file readme.txt in this directory\n"
    "before proceeding with installation.\n"
    "\n"
    "Close all other applications and hit Enter to continue.\n"
    "Use Ctrl+Break to abort.\n"
)
FINAL_TEXT = (
    "The driver has been succesfully installed\n"
    "Use the Control Panel to configure ODBC data sources\n"
    "\n"
    "Hit Enter to continue... "
)
CORE_COMPONENTS = [
    "odbcad32.exe", "12520437.cpx", "12520850.cpx", "mscpxl32.dll", "ds16gt.dll",
    "ds32gt.dll", "odbc16gt.dll", "odbc32.dll", "odbc32gt.dll", "odbccp32.cpl",
    "odbccp32.dll", "odbccr32.dll", "odbcint.dll", "odbctrac.dll", "odbcinst.cnt",
    "odbcinst.hlp", "msvcrt40.dll",
]
DRIVER_FILES = ["kelodbc.dll", "keldbc.dll"]

NO_UPDATE = "Core components have not been modified\n"
UPDATE = ("Updating core components...\n"
          + "".join(name + "\n" for name in CORE_COMPONENTS)
          + "Core components have been successfully updated\n")
DRIVER_INSTALLED = "".join(name + "\n" for name in DRIVER_FILES) + FINAL_TEXT
COPY_FAILED = "Cannot copy files\n"

MANAGER_CALL = "SQLInstallDriverManager capacity=260 length=null"
DRIVER_EX_CALL = ("SQLInstallDriverEx driver=[KEL][Driver=kelodbc.dll] pathIn=null "
                  "capacity=260 length=null request=2 usageCount=set")

BOX_CAPTION = "ODBC Installer Error"
NO_LIBRARY_BOX = "The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system."
NO_FUNCTION_BOX = ("The program {program}, or one of its DLLs attempted to call the function "
                   "{function} which is not supported in the loaded ODBC installer DLL "
                   "({library}).  Press OK to proceed.")
MB_ICONINFORMATION = 0x40

# Wine prefers its own library to a file of the same name beside the
# program, and answers version queries on any file named odbc32.dll with its
# own library's version: these make the fake installer and the installed
# odbc32.dll stand-ins count.
BASE_OVERRIDES = "mscoree,mshtml="
FAKE_OVERRIDES = BASE_OVERRIDES + ";odbccp32=n,b;odbc32=n"


def carried_name(name):
    return name[:-1] + "_"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def transcript(text):
    """What setup writes for `text` through a pipe: CRLF line ends."""
    return text.replace("\n", "\r\n").encode("ascii")


def head(source_directory):
    return (INTRODUCTION + "Installation is in progress...\n"
            + "Source directory: " + source_directory + "\n")


def core_directory_line(directory):
    return "Core components' directory: " + directory + "\n"


def driver_directory_lines(directory):
    return "Driver components' directory: " + directory + "\nInstalling the driver...\n"


def wine_environment(overrides=BASE_OVERRIDES, debug="-all", extra_environment=None):
    environment = dict(os.environ, WINEDEBUG=debug, WINEDLLOVERRIDES=overrides)
    environment.pop("DISPLAY", None)
    environment.update(extra_environment or {})
    return environment


def wine(arguments, overrides=BASE_OVERRIDES, debug="-all", extra_environment=None,
         stdin=b"", cwd=None):
    environment = wine_environment(overrides, debug, extra_environment)
    # Standard error goes to a file: a wineserver that the run starts keeps
    # it open for seconds after the run, and a pipe would wait for it.
    with tempfile.TemporaryFile() as errors:
        result = subprocess.run(["wine"] + arguments, input=stdin, stdout=subprocess.PIPE,
                                stderr=errors, timeout=RUN_SECONDS, cwd=cwd, env=environment)
        errors.seek(0)
        result.stderr = errors.read()
    return result


def message_boxes(relay_trace):
    """(text, caption, style) of each MessageBoxA call in a relay trace."""
    boxes = []
    pattern = re.compile(
        r'Call user32\.MessageBoxA\(\w+,\w+ "((?:[^"\\]|\\.)*)",\w+ "((?:[^"\\]|\\.)*)",(\w+)\)')
    for match in pattern.finditer(relay_trace):
        unescape = lambda s: s.replace("\\\\", "\\")
        boxes.append((unescape(match.group(1)), unescape(match.group(2)), int(match.group(3), 16)))
    return boxes


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def letters(text):
    """`text` without terminal control sequences and white space: what a
    console shows, whatever the cursor movements that lay it out. A sequence
    cut off at the end of what has been read so far shows nothing either."""
    if isinstance(text, bytes):
        text = text.decode("ascii", "replace")
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b(\[[0-9;?]*)?\Z|\s", "", text)


def read_until(descriptor, done, seconds):
    """Reads from `descriptor` until done(everything read) holds, the other
    end closes or `seconds` pass; returns everything read."""
    received = b""
    deadline = time.monotonic() + seconds
    while not done(received):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([descriptor], [], [], left)[0]:
            break
        try:
            chunk = os.read(descriptor, 4096)
        except OSError:  # the terminal's other side is gone
            break
        if not chunk:
            break
        received += chunk
    return received


def read_terminal(terminal, process, done, seconds, received=b""):
    """Reads the terminal that `process` runs on, after what was `received`
    from it before, until done(everything read) holds, the process has ended
    and nothing is left to read, or `seconds` pass; returns everything read
    and why reading stopped. The caller keeps the terminal's other side
    open, so that its end is decided by the process alone and not by which
    of Wine's processes holds it."""
    deadline = time.monotonic() + seconds
    while not done(received):
        left = deadline - time.monotonic()
        if left <= 0:
            return received, "nothing more within %d s" % seconds
        if select.select([terminal], [], [], min(left, 0.1))[0]:
            received += os.read(terminal, 4096)
        elif process.poll() is not None:
            return received, "setup ended with exit code %d" % process.returncode
    return received, "all shown"


class SetupRun(unittest.TestCase):
    """A fresh copy of the distribution directory, and directories for the
    installer to name, in a temporary directory of the case's own."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ks")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.dist = os.path.join(self.root, "dist")
        self.core = os.path.join(self.root, "core")
        self.driver = os.path.join(self.root, "driver")
        self.log = os.path.join(self.root, "calls.log")
        self.setup = os.path.join(self.dist, "setup.exe")
        self.fresh()

    def fresh(self):
        """Starts over: the distribution copied anew, empty directories for
        the installer to name, no calls logged."""
        for directory in (self.dist, self.core, self.driver):
            shutil.rmtree(directory, ignore_errors=True)
        if os.path.exists(self.log):
            os.remove(self.log)
        shutil.copytree(ARGS.distribution, self.dist)
        os.mkdir(self.core)
        os.mkdir(self.driver)

    def use_fake_installer(self, variant="fake_installer.dll"):
        shutil.copy(os.path.join(ARGS.stand_ins, variant), os.path.join(self.dist, "odbccp32.dll"))

    def install_core(self, stand_in):
        shutil.copy(os.path.join(ARGS.stand_ins, stand_in), os.path.join(self.core, "odbc32.dll"))

    def told(self, manager=None, driver_ex=None):
        """What the fake installer is told: it answers SQLInstallDriverManager
        with `manager` and SQLInstallDriverEx with `driver_ex`
        ("1|<directory>" or "0|"); by default it names the case's core and
        driver directories."""
        return {
            "KEL_FAKE_MANAGER": manager if manager is not None else "1|" + windows_path(self.core),
            "KEL_FAKE_DRIVER_EX":
                driver_ex if driver_ex is not None else "1|" + windows_path(self.driver),
            "KEL_FAKE_LOG": windows_path(self.log),
        }

    def run_setup(self, manager=None, driver_ex=None, overrides=FAKE_OVERRIDES, relay=False,
                  cwd=None):
        """Runs setup.exe with both pauses fed and standard input closed."""
        return wine([self.setup], overrides=overrides,
                    debug="-all,+relay" if relay else "-all",
                    extra_environment=self.told(manager, driver_ex),
                    stdin=b"\n\n", cwd=cwd or self.root)

    def start_setup(self, typed, **told):
        """Starts setup.exe with the fake installer, writes `typed` to its
        standard input and leaves that open: a pause with nothing left to
        read waits. Standard output is a pipe, read once the run has ended."""
        errors = tempfile.TemporaryFile()
        self.addCleanup(errors.close)
        setup = subprocess.Popen(
            ["wine", self.setup], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
            cwd=self.root, env=wine_environment(FAKE_OVERRIDES, extra_environment=self.told(**told)))
        self.addCleanup(self.end, setup)
        setup.stdin.write(typed)
        setup.stdin.flush()
        return setup

    @staticmethod
    def end(process):
        """Closes the standard input of `process`, which ends its wait for
        it, and waits for the process (killing it when it does not end)."""
        process.stdin.close()
        try:
            process.wait(RUN_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(RUN_SECONDS)
        process.stdout.close()

    def hold_open(self, path):
        """Keeps `path` open, without sharing, in another Windows process
        until the returned function is called (or the case ends)."""
        holder = subprocess.Popen(
            ["wine", os.path.join(ARGS.stand_ins, "hold_open.exe"), windows_path(path)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=wine_environment())
        release = lambda: self.end(holder)
        self.addCleanup(release)
        said = read_until(holder.stdout.fileno(), lambda text: b"\n" in text, RUN_SECONDS)
        self.assertEqual(said.strip(), b"held", path + " could not be held open")
        return release

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="ascii") as f:
            return f.read().splitlines()

    def source_directory(self):
        return windows_path(self.dist) + "\\"

    def assertRun(self, result, code, text):
        self.assertEqual(result.stdout.decode("ascii", "replace"),
                         transcript(text).decode("ascii"))
        self.assertEqual(result.returncode, code, result.stderr.decode("utf-8", "replace")[-2000:])

    def assertCopied(self, directory, names):
        """`names` lie in `directory`, each equal to its carried copy."""
        for name in names:
            path = os.path.join(directory, name)
            self.assertTrue(os.path.exists(path), name + " was not copied")
            expected = os.path.join(self.dist, carried_name(name))
            self.assertEqual(read_bytes(path), read_bytes(expected), name + " differs")

    def assertDriverInstalled(self, directory):
        self.assertCopied(directory, DRIVER_FILES)
        self.assertEqual(read_bytes(os.path.join(directory, "keldbc.dll")),
                         read_bytes(ARGS.keldbc), "keldbc.dll is not the library built here")
        self.assertEqual(read_bytes(os.path.join(directory, "kelodbc.dll")),
                         read_bytes(ARGS.kelodbc), "kelodbc.dll is not the driver built here")


class FakeInstallerRuns(SetupRun):
    def fresh(self):
        super().fresh()
        self.use_fake_installer()

    def test_core_is_replaced_exactly_when_the_installed_one_is_older_or_missing(self):
        cases = [  # installed odbc32.dll (the carried one is 1.2.3.4), update
            ("v1_2_3_4.dll", False),
            ("v1_3_0_0.dll", False),
            ("v1_2_3_3.dll", True),
            (None, True),
        ]
        for installed, update in cases:
            with self.subTest(installed=installed):
                self.fresh()
                if installed:
                    self.install_core(installed)

                result = self.run_setup()

                self.assertRun(result, 0,
                               head(self.source_directory())
                               + core_directory_line(windows_path(self.core) + "\\")
                               + (UPDATE if update else NO_UPDATE)
                               + driver_directory_lines(windows_path(self.driver) + "\\")
                               + DRIVER_INSTALLED)
                if update:
                    self.assertCopied(self.core, CORE_COMPONENTS)
                else:
                    self.assertEqual(os.listdir(self.core), ["odbc32.dll"])
                self.assertDriverInstalled(self.driver)
                self.assertEqual(self.calls(), [MANAGER_CALL, DRIVER_EX_CALL])

    def test_a_missing_carried_core_component_ends_the_update(self):
        for position in (1, 8, 17):
            missing = CORE_COMPONENTS[position - 1]
            with self.subTest(missing=missing):
                self.fresh()
                os.remove(os.path.join(self.dist, carried_name(missing)))
                # The installed version is the carried one's: only a missing
                # carried odbc32.dl_ makes this run update.
                self.install_core("v1_2_3_3.dll" if missing != "odbc32.dll" else "v1_2_3_4.dll")

                result = self.run_setup()

                copied = CORE_COMPONENTS[:position - 1]
                self.assertRun(result, 2,
                               head(self.source_directory())
                               + core_directory_line(windows_path(self.core) + "\\")
                               + "Updating core components...\n"
                               + "".join(name + "\n" for name in copied)
                               + COPY_FAILED)
                self.assertCopied(self.core, copied)
                self.assertEqual(os.listdir(self.driver), [])

    def test_a_missing_driver_file_ends_the_run_after_the_registration(self):
        for position, missing in enumerate(DRIVER_FILES):
            with self.subTest(missing=missing):
                self.fresh()
                os.remove(os.path.join(self.dist, carried_name(missing)))
                self.install_core("v1_2_3_4.dll")

                result = self.run_setup()

                self.assertRun(result, 2,
                               head(self.source_directory())
                               + core_directory_line(windows_path(self.core) + "\\")
                               + NO_UPDATE
                               + driver_directory_lines(windows_path(self.driver) + "\\")
                               + "".join(name + "\n" for name in DRIVER_FILES[:position])
                               + COPY_FAILED)
                self.assertEqual(self.calls(), [MANAGER_CALL, DRIVER_EX_CALL])
                self.assertEqual(sorted(os.listdir(self.driver)), DRIVER_FILES[:position])

    def test_an_installer_call_returning_false_ends_with_exit_code_1(self):
        self.install_core("v1_2_3_3.dll")
        result = self.run_setup(manager="0|")
        self.assertRun(result, 1, head(self.source_directory())
                       + "SQLInstallDriverManager() failed")
        self.assertEqual(self.calls(), [MANAGER_CALL])
        self.assertEqual(os.listdir(self.core), ["odbc32.dll"])

        self.fresh()
        self.install_core("v1_2_3_4.dll")
        result = self.run_setup(driver_ex="0|")
        self.assertRun(result, 1, head(self.source_directory())
                       + core_directory_line(windows_path(self.core) + "\\")
                       + NO_UPDATE + "SQLInstallDriverEx() failed")
        self.assertEqual(self.calls(), [MANAGER_CALL, DRIVER_EX_CALL])
        self.assertEqual(os.listdir(self.driver), [])

    def test_a_missing_installer_function_is_told_in_a_box(self):
        self.use_fake_installer("fake_installer_manager_only.dll")
        self.install_core("v1_2_3_4.dll")

        result = self.run_setup(relay=True)

        self.assertRun(result, 1, head(self.source_directory())
                       + core_directory_line(windows_path(self.core) + "\\")
                       + NO_UPDATE + "SQLInstallDriverEx() failed")
        text = NO_FUNCTION_BOX.format(program=windows_path(self.setup),
                                      function="SQLInstallDriverEx",
                                      library=windows_path(os.path.join(self.dist, "odbccp32.dll")))
        self.assertEqual(message_boxes(result.stderr.decode("utf-8", "replace")),
                         [(text, BOX_CAPTION, MB_ICONINFORMATION)])
        self.assertEqual(self.calls(), [MANAGER_CALL])

    def test_directories_are_used_as_the_installer_names_them(self):
        # An empty directory means the current one; one that ends in a
        # backslash gets no second one.
        cwd = os.path.join(self.root, "cwd")
        os.mkdir(cwd)
        shutil.copy(os.path.join(ARGS.stand_ins, "v1_2_3_3.dll"), os.path.join(cwd, "odbc32.dll"))
        driver = windows_path(self.driver) + "\\"

        result = self.run_setup(manager="1|", driver_ex="1|" + driver, cwd=cwd)

        self.assertRun(result, 0, head(self.source_directory()) + core_directory_line("")
                       + UPDATE + driver_directory_lines(driver) + DRIVER_INSTALLED)
        self.assertCopied(cwd, CORE_COMPONENTS)
        self.assertDriverInstalled(self.driver)

    def test_a_name_that_does_not_fit_behind_the_directory_is_a_failed_copy(self):
        # 251 characters with the backslash: even "odbc32.dll" does not fit
        # behind it in 260, and the directory exists, so only the refusal
        # keeps the copies out.
        prefix = windows_path(self.root) + "\\"
        deep = os.path.join(self.root, "d" * (250 - len(prefix)))
        os.mkdir(deep)
        self.assertEqual(len(windows_path(deep)), 250)

        result = self.run_setup(manager="1|" + windows_path(deep))

        self.assertRun(result, 2, head(self.source_directory())
                       + core_directory_line(windows_path(deep) + "\\")
                       + "Updating core components...\n" + COPY_FAILED)
        self.assertEqual(os.listdir(deep), [])

    def test_a_core_component_in_use_leaves_every_one_as_it_was(self):
        # Another process has the file open without sharing, as a running
        # ODBC program has its DLLs: no core component is replaced, however
        # late in the order the one in use comes.
        for position in (8, 11, 17):
            in_use = CORE_COMPONENTS[position - 1]
            with self.subTest(in_use=in_use):
                self.fresh()
                self.install_core("v1_2_3_3.dll")
                for name in CORE_COMPONENTS:
                    if name != "odbc32.dll":
                        with open(os.path.join(self.core, name), "wb") as f:
                            f.write(b"installed " + name.encode("ascii"))
                installed = {name: read_bytes(os.path.join(self.core, name))
                             for name in CORE_COMPONENTS}
                release = self.hold_open(os.path.join(self.core, in_use))

                result = self.run_setup()
                release()

                self.assertRun(result, 2,
                               head(self.source_directory())
                               + core_directory_line(windows_path(self.core) + "\\")
                               + "Updating core components...\n" + COPY_FAILED)
                self.assertEqual({name: read_bytes(os.path.join(self.core, name))
                                  for name in CORE_COMPONENTS}, installed)
                self.assertEqual(self.calls(), [MANAGER_CALL])
                self.assertEqual(os.listdir(self.driver), [])

    def test_the_loaded_installer_library_as_a_core_component_stops_the_update(self):
        # The installer names the directory that setup loaded odbccp32.dll
        # from: that core component is in use by setup itself, so none is
        # copied.
        before = sorted(os.listdir(self.dist))

        result = self.run_setup(manager="1|" + windows_path(self.dist))

        self.assertRun(result, 2, head(self.source_directory())
                       + core_directory_line(self.source_directory())
                       + "Updating core components...\n" + COPY_FAILED)
        self.assertEqual(sorted(os.listdir(self.dist)), before)
        self.assertEqual(self.calls(), [MANAGER_CALL])

    def whole_run_without_update(self):
        return (head(self.source_directory())
                + core_directory_line(windows_path(self.core) + "\\") + NO_UPDATE
                + driver_directory_lines(windows_path(self.driver) + "\\") + DRIVER_INSTALLED)

    def test_each_pause_reads_one_character(self):
        # Two characters typed before the first Enter: the final pause takes
        # the second, and the run ends without more input.
        self.install_core("v1_2_3_4.dll")
        setup = self.start_setup(b"xy")
        self.assertEqual(setup.wait(RUN_SECONDS), 0)
        self.assertEqual(setup.stdout.read(), transcript(self.whole_run_without_update()))

        # One character: the run goes on to its end, then waits at the final
        # pause until a second one comes.
        self.fresh()
        self.install_core("v1_2_3_4.dll")
        setup = self.start_setup(b"x")
        last_copy = os.path.join(self.driver, DRIVER_FILES[-1])
        deadline = time.monotonic() + RUN_SECONDS
        while (not os.path.exists(last_copy) and setup.poll() is None
               and time.monotonic() < deadline):
            time.sleep(0.05)
        time.sleep(1)
        self.assertIsNone(setup.poll(), "the final pause did not wait")
        setup.stdin.write(b"y")
        setup.stdin.flush()
        self.assertEqual(setup.wait(RUN_SECONDS), 0)
        self.assertEqual(setup.stdout.read(), transcript(self.whole_run_without_update()))

    def test_an_early_end_does_not_pause(self):
        # Only the first pause is fed and standard input stays open: a run
        # that ends early ends without waiting for more.
        self.install_core("v1_2_3_4.dll")
        setup = self.start_setup(b"\n", manager="0|")
        self.assertEqual(setup.wait(RUN_SECONDS), 1)
        self.assertEqual(setup.stdout.read(), transcript(head(self.source_directory())
                                                         + "SQLInstallDriverManager() failed"))

        self.fresh()
        self.install_core("v1_2_3_4.dll")
        os.remove(os.path.join(self.dist, carried_name("keldbc.dll")))
        setup = self.start_setup(b"\n")
        self.assertEqual(setup.wait(RUN_SECONDS), 2)
        self.assertEqual(setup.stdout.read(), transcript(
            head(self.source_directory())
            + core_directory_line(windows_path(self.core) + "\\") + NO_UPDATE
            + driver_directory_lines(windows_path(self.driver) + "\\") + "kelodbc.dll\n"
            + COPY_FAILED))

    def test_on_a_console_each_text_shows_before_its_pause(self):
        # Standard input and output on a terminal, which Wine makes a
        # console: each prompt is on the screen while its pause waits. The
        # console lays text out with cursor movements; only the characters
        # shown are compared.
        self.install_core("v1_2_3_4.dll")
        terminal, setup_side = pty.openpty()
        self.addCleanup(os.close, terminal)
        # Held open here for the whole run: the terminal then never reads as
        # hung up while Wine hands it from process to process, only setup's
        # own end stops the reading.
        self.addCleanup(os.close, setup_side)
        # Raw from the start, as the console makes it: an Enter typed before
        # the console has set the terminal up would otherwise arrive as a
        # line feed.
        tty.setraw(setup_side)
        errors = tempfile.TemporaryFile()
        self.addCleanup(errors.close)
        setup = subprocess.Popen(["wine", self.setup], stdin=setup_side, stdout=setup_side,
                                 stderr=errors, cwd=self.root,
                                 env=wine_environment(FAKE_OVERRIDES,
                                                      extra_environment=self.told()))
        self.addCleanup(lambda: setup.poll() is None and setup.kill())

        # One transcript for the whole run: a control sequence may be split
        # between the reads before and after a pause.
        shown = b""

        def shows(expected, pause):
            nonlocal shown
            shown, why = read_terminal(terminal, setup,
                                       lambda text: len(letters(text)) >= len(expected),
                                       RUN_SECONDS, shown)
            errors.seek(0)
            self.assertEqual(letters(shown), expected, "before the %s pause: %s; shown %r; "
                             "Wine said %r" % (pause, why, shown, errors.read()[-2000:]))
            self.assertIsNone(setup.poll(), "setup did not wait at the %s pause" % pause)

        whole = letters(self.whole_run_without_update())
        first = letters(INTRODUCTION)
        shows(first, "first")
        os.write(terminal, b"\r")
        shows(whole, "final")

        os.write(terminal, b"\r")
        self.assertEqual(setup.wait(RUN_SECONDS), 0)
        self.assertDriverInstalled(self.driver)


class WineInstallerRuns(SetupRun):
    def test_no_installer_library_is_told_in_a_box(self):
        result = self.run_setup(overrides=BASE_OVERRIDES + ";odbccp32=", relay=True)
        self.assertRun(result, 1, head(self.source_directory())
                       + "SQLInstallDriverManager() failed")
        self.assertEqual(message_boxes(result.stderr.decode("utf-8", "replace")),
                         [(NO_LIBRARY_BOX, BOX_CAPTION, MB_ICONINFORMATION)])

    def test_wine_installer_registers_the_driver(self):
        view = "/reg:%d" % ARGS.bits
        system = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows",
                              "syswow64" if ARGS.bits == 32 else "system32")
        key = r"HKLM\Software\ODBC\ODBCINST.INI\KEL"

        def unregister():
            wine(["reg", "delete", key, "/f", view])
            wine(["reg", "delete", r"HKLM\Software\ODBC\ODBCINST.INI\ODBC Drivers",
                  "/v", "KEL", "/f", view])
            for name in DRIVER_FILES:
                if os.path.exists(os.path.join(system, name)):
                    os.remove(os.path.join(system, name))

        unregister()
        self.addCleanup(unregister)
        # Wine's odbc32.dll is newer than the carried stand-in, so the core
        # stays; should it not be, the update stops at once instead of
        # replacing the prefix's own libraries with stand-ins.
        os.remove(os.path.join(self.dist, carried_name(CORE_COMPONENTS[0])))

        result = self.run_setup(overrides=BASE_OVERRIDES)

        directory = "C:\\windows\\system32\\"
        self.assertRun(result, 0, head(self.source_directory()) + core_directory_line(directory)
                       + NO_UPDATE + driver_directory_lines(directory) + DRIVER_INSTALLED)
        self.assertDriverInstalled(system)
        query = wine(["reg", "query", key, "/v", "Driver", view])
        self.assertEqual(query.returncode, 0, "the driver is not registered")
        self.assertIn("C:\\windows\\system32\\kelodbc.dll", query.stdout.decode("utf-8", "replace"))


class Archive(unittest.TestCase):
    def test_the_archive_holds_the_assembled_directory_at_its_top_level(self):
        with zipfile.ZipFile(ARGS.archive) as archive:
            names = archive.namelist()
            self.assertEqual(sorted(names), sorted(os.listdir(ARGS.assembled)))
            for name in names:
                self.assertEqual(archive.read(name),
                                 read_bytes(os.path.join(ARGS.assembled, name)), name)


class Program(unittest.TestCase):
    def test_setup_imports_only_system_libraries(self):
        dump = subprocess.run([ARGS.objdump, "-p", os.path.join(ARGS.distribution, "setup.exe")],
                              capture_output=True, text=True, timeout=RUN_SECONDS, check=True)
        imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump.stdout)}
        self.assertTrue(imports <= {"kernel32.dll", "user32.dll", "version.dll", "msvcrt.dll"},
                        imports)
        self.assertNotIn("odbccp32.dll", imports)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--distribution", required=True, dest="assembled",
                        help="the test distribution directory, as assembled")
    parser.add_argument("--archive", required=True, help="the same as a zip archive")
    parser.add_argument("--stand-ins", required=True, help="the stand-in DLLs")
    parser.add_argument("--keldbc", required=True, help="the keldbc.dll built here")
    parser.add_argument("--kelodbc", required=True, help="the kelodbc.dll built here")
    parser.add_argument("--objdump", required=True, help="objdump for the target")
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.environ.get("WINEPREFIX"):
        sys.exit("setup_runs.py: set WINEPREFIX to the test prefix (scripts/test.sh does)")
    # Lets the relay trace show the message boxes, and nothing else.
    wine(["reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
          "/d", "user32.MessageBoxA", "/f"])
    with tempfile.TemporaryDirectory(prefix="kd") as unpacked:
        with zipfile.ZipFile(ARGS.archive) as archive:
            archive.extractall(unpacked)
        ARGS.distribution = unpacked
        program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
