"""A kelserver process on loopback and the unixODBC registration of the
driver, for the ODBC tests that drive kelodbc through real clients.

The programs come from the environment, as CTest passes them:
  KELSERVER_PROGRAM   the kelserver to start
  KELODBC_DRIVER      the driver's shared library (libkelodbc.so)

and, for the runs in front of PostgreSQL:
  KEL_POSTGRES_STATE  the state file of the test run's cluster
                      (scripts/postgres-cluster.sh); kelserver then serves
                      it, and the users and databases are made there
  KELODBC_TEST_USER, KELODBC_TEST_DATABASE
                      the role and the database (default: tester, odbctest),
                      so that runs sharing the cluster keep apart
"""
import contextlib
import ctypes
import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time

POSTGRES_STATE = os.environ.get("KEL_POSTGRES_STATE")
BACKEND = "postgres" if POSTGRES_STATE else "sqlite"
USER = os.environ.get("KELODBC_TEST_USER", "tester")
PASSWORD = "odbc secret"
DATABASE = os.environ.get("KELODBC_TEST_DATABASE", "odbctest")
OTHER_DATABASE = DATABASE + "_other"  # a second database on the same server
DSN = "kel_test"
# The create flag: SQLite makes a missing database at the first login; in
# front of PostgreSQL the operator makes databases and the server refuses it.
CREATE = "1" if BACKEND == "sqlite" else "0"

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


@contextlib.contextmanager
def refusing_port():
    """An even loopback port from 2000 to 4998, as servers use, that refuses
    connections while the block runs: bound here without listening, so no
    server started meanwhile can take it."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as held:
        for _ in range(100):
            port = random.randrange(1000, 2500) * 2
            try:
                held.bind(("127.0.0.1", port))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free even port")
        yield port


def required_path(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{variable} must name an existing file (got {path!r})")
    return path


class PostgresCluster:
    """The test run's PostgreSQL cluster, read from its state file; roles
    and databases are made with psql as its superuser."""

    def __init__(self, state_path):
        self.values = {}
        with open(state_path, encoding="utf-8") as f:
            for line in f:
                name, _, value = line.strip().partition("=")
                self.values[name] = value.strip("'")
        self.conninfo = self.values["PG_CONNINFO"]

    def psql(self, script, **variables):
        """Runs script (statements one a line) as the superuser, with the
        psql variables given (:'name' a literal, :"name" an identifier)."""
        command = ["psql", self.values["PG_ADMIN_CONNINFO"], "-X", "-q", "-v", "ON_ERROR_STOP=1"]
        for name, value in variables.items():
            command += ["-v", f"{name}={value}"]
        # psql is not ours to run under the sanitizer's runtime.
        env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
        env["PGOPTIONS"] = "-c client_min_messages=warning"
        subprocess.run(command, input=script, text=True, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, env=env)

    def set_role(self, role, password):
        # Runs that share the cluster may make the same role at once.
        # (psql puts no variable into a quoted body: the name goes through a setting.)
        self.psql("SELECT set_config('kel.role', :'role', false);\n"
                  "DO $$BEGIN EXECUTE format('CREATE ROLE %I', current_setting('kel.role')); "
                  "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$;\n"
                  "ALTER ROLE :\"role\" LOGIN PASSWORD :'password';\n",
                  role=role, password=password)

    def make_database(self, name, owner):
        self.psql('DROP DATABASE IF EXISTS :"name" WITH (FORCE);\n'
                  'CREATE DATABASE :"name" OWNER :"owner";\n', name=name, owner=owner)


def postgres_cluster():
    """The cluster of this run, or None on SQLite."""
    return PostgresCluster(POSTGRES_STATE) if POSTGRES_STATE else None


class KelServer:
    """kelserver on 127.0.0.1 at a free even port from 2000 to 4998 (the
    client reaches even ports only), serving a fresh temporary data directory
    that holds USER with PASSWORD, made under parent (the system's temporary
    directory by default). In front of PostgreSQL it serves the run's
    cluster instead, where USER is a role and each of databases is made
    anew, empty."""

    def __init__(self, parent=None, databases=(DATABASE,)):
        self.program = required_path("KELSERVER_PROGRAM")
        self.data = tempfile.mkdtemp(prefix="kelserver-odbc-", dir=parent)
        self.log_path = os.path.join(self.data, "server.log")
        self.process = None
        self.port = None
        self.postgres = postgres_cluster()
        self.add_user(USER, PASSWORD)
        if self.postgres:
            for database in databases:
                self.postgres.make_database(database, USER)
        for _ in range(10):
            port = random.randrange(1000, 2500) * 2
            if _port_is_free(port) and self._try_start(port):
                return
        self.close()
        raise RuntimeError("kelserver did not start:\n" + self.log())

    def add_user(self, user, password):
        """Adds or changes a user; the running server sees it at the next login."""
        if self.postgres:
            self.postgres.set_role(user, password)
            return
        subprocess.run([self.program, "user", "set", user, "--data", self.data, "--low-cost"],
                       input=password + "\n", text=True, check=True, timeout=30,
                       stdout=subprocess.DEVNULL)

    def _try_start(self, port):
        with open(self.log_path, "ab") as log:
            backend = ["--postgres", self.postgres.conninfo] if self.postgres else []
            self.process = subprocess.Popen(
                [self.program, "serve", "--data", self.data, "--listen", "127.0.0.1",
                 "--port", str(port)] + backend,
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
                    f"Create={CREATE}\nConnectTimeout=5\nReceiveTimeout=60\n")

    def env(self):
        return {"ODBCSYSINI": self.directory, "ODBCINI": self.odbc_ini}
