"""kelodbc through Perl's DBI and DBD::ODBC (tests/odbc/dbd_odbc_client.pl):
a third client with habits of its own (SQLDescribeParam before binding,
SQLError for diagnostics, SQLBindCol for results)."""
import os
import shutil
import subprocess

import pytest

import kelserver_fixture as kel

CLIENT = os.path.join(os.path.dirname(__file__), "dbd_odbc_client.pl")


def test_dbi_connects_binds_reads_and_rolls_back(registration):
    perl = shutil.which("perl")
    if perl is None or subprocess.run([perl, "-MDBD::ODBC", "-e", "1"],
                                      capture_output=True).returncode != 0:
        pytest.skip("Perl's DBD::ODBC is not installed (libdbd-odbc-perl)")
    env = dict(os.environ, **registration.env())
    done = subprocess.run([perl, CLIENT, kel.DSN, kel.USER, kel.PASSWORD], env=env,
                          capture_output=True, text=True, timeout=120)
    out = done.stdout + done.stderr
    assert done.returncode == 0 and "not ok" not in out, out
    assert out.rstrip().endswith("done"), out
