"""Fixtures of the ODBC tests: one kelserver per pytest run, the driver
registered with unixODBC in a temporary directory, connections by DSN."""
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import kelserver_fixture as kel  # noqa: E402


@pytest.fixture(scope="session")
def server(tmp_path_factory):
    # Under pytest's own temporary directory, which pytest prunes: a run that
    # a sanitizer aborts never reaches the teardown that removes it.
    s = kel.KelServer(str(tmp_path_factory.getbasetemp()),
                      databases=(kel.DATABASE, kel.OTHER_DATABASE))
    yield s
    s.close()


@pytest.fixture(scope="session")
def registration(server, tmp_path_factory):
    r = kel.OdbcRegistration(server, str(tmp_path_factory.mktemp("odbc")))
    # unixODBC reads these at each connect; set before the first one.
    os.environ.update(r.env())
    return r


@pytest.fixture
def connect(registration):
    """Opens connections by DSN (autocommit on unless asked otherwise) and
    closes whatever a test left open."""
    import pyodbc
    opened = []

    def open_connection(autocommit=True, **keywords):
        text = f"DSN={kel.DSN};UID={kel.USER};PWD={kel.PASSWORD}"
        for key, value in keywords.items():
            text += f";{key}={value}"
        c = pyodbc.connect(text, autocommit=autocommit)
        opened.append(c)
        return c

    yield open_connection
    for c in opened:
        try:
            c.close()
        except pyodbc.Error:
            pass


@pytest.fixture
def cursor(connect):
    return connect().cursor()
