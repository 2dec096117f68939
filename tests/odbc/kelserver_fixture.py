"""A kelserver process on loopback and the unixODBC registration of the
driver, for the ODBC tests that drive kelodbc through real clients.

The programs come from the environment, as CTest passes them:
  KELSERVER_PROGRAM   the kelserver to start
  KELODBC_DRIVER      the driver's shared library (libkelodbc.so)
"""
import ctypes
import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time

USER = "tester"
PASSWORD = "odbc secret"
DATABASE = "odbctest"
DSN = "kel_test"

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A test runner killed on its time-out must not leave the server behind.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _port_is_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def _accepts(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.settimeout(1)
        try:
            probe.connect(("127.0.0.1", port))
            return True
        except OSError:
            return False


def unused_even_port():
    """An even port from 2000 to 4998 on which nothing listens right now."""
    for _ in range(100):
        port = random.randrange(1000, 2500) * 2
        if _port_is_free(port):
            return port
    raise RuntimeError("no free even port")


def required_path(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{variable} must name an existing file (got {path!r})")
    return path


class KelServer:
    """kelserver on 127.0.0.1 at a free even port from 2000 to 4998 (the
    client reaches even ports only), serving a fresh temporary data directory
    that holds USER with PASSWORD, made under parent (the system's temporary
    directory by default)."""

    def __init__(self, parent=None):
        self.program = required_path("KELSERVER_PROGRAM")
        self.data = tempfile.mkdtemp(prefix="kelserver-odbc-", dir=parent)
        self.log_path = os.path.join(self.data, "server.log")
        self.process = None
        self.port = None
        self.add_user(USER, PASSWORD)
        for _ in range(10):
            port = random.randrange(1000, 2500) * 2
            if _port_is_free(port) and self._try_start(port):
                return
        self.close()
        raise RuntimeError("kelserver did not start:\n" + self.log())

    def add_user(self, user, password):
        """Adds or changes a user; the running server sees it at the next login."""
        subprocess.run([self.program, "user", "set", user, "--data", self.data, "--low-cost"],
                       input=password + "\n", text=True, check=True, timeout=30,
                       stdout=subprocess.DEVNULL)

    def _try_start(self, port):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                [self.program, "serve", "--data", self.data, "--listen", "127.0.0.1",
                 "--port", str(port)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                preexec_fn=_die_with_parent)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break  # lost the race for the port
            if _accepts(port):
                self.port = port
                return True
            time.sleep(0.05)
        self._stop()
        return False

    @property
    def address(self):
        return f"127.0.0.1:{self.port}"

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None

    def close(self):
        self._stop()
        if os.environ.get("KELSERVER_TEST_KEEP") is None:
            shutil.rmtree(self.data, ignore_errors=True)


class OdbcRegistration:
    """odbcinst.ini with the driver "KEL" and odbc.ini with the DSN DSN for
    server, in a directory of their own; env() gives the variables that make
    unixODBC read them."""

    def __init__(self, server, directory):
        self.directory = directory
        self.driver = required_path("KELODBC_DRIVER")
        with open(os.path.join(directory, "odbcinst.ini"), "w", encoding="utf-8") as f:
            f.write(f"[KEL]\nDescription=KEL SQL Server\nDriver={self.driver}\n")
        self.odbc_ini = os.path.join(directory, "odbc.ini")
        with open(self.odbc_ini, "w", encoding="utf-8") as f:
            f.write(f"[{DSN}]\nDriver=KEL\nServer={server.address}\nDatabase={DATABASE}\n"
                    "Create=1\nConnectTimeout=5\nReceiveTimeout=60\n")

    def env(self):
        return {"ODBCSYSINI": self.directory, "ODBCINI": self.odbc_ini}
