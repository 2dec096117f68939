"""kelodbc through unixODBC's own isql, as a user types into it: connect by
DSN, statements, the table list and a table's columns (isql's `help`)."""
import os
import shutil
import subprocess

import pytest

import kelserver_fixture as kel

ISQL = shutil.which("isql") or "/usr/bin/isql"


def isql(registration, script, user=kel.USER, password=kel.PASSWORD):
    """Runs script through `isql -v -b DSN UID PWD`; (exit status, output)."""
    env = dict(os.environ, **registration.env())
    done = subprocess.run([ISQL, "-v", "-b", kel.DSN, user, password], input=script,
                          capture_output=True, text=True, encoding="utf-8", env=env, timeout=120)
    return done.returncode, done.stdout + done.stderr


def table_rows(out):
    """The cells of isql's table lines, the header first."""
    return [[cell.strip() for cell in line.strip().strip("|").split("|")]
            for line in out.splitlines() if line.startswith("|")]


def test_statements_run_and_results_print(registration):
    status, out = isql(registration, "\n".join([
        "DROP TABLE IF EXISTS isql_cities",
        "CREATE TABLE isql_cities (id INTEGER PRIMARY KEY, name VARCHAR(30), founded DATE, "
        "area DECIMAL(8,2))",
        "INSERT INTO isql_cities VALUES (1, 'Köln', '0050-01-01', 405.02)",
        "INSERT INTO isql_cities VALUES (2, 'Zürich', NULL, 87.88)",
        "UPDATE isql_cities SET area = area + 1 WHERE id > 0",
        "SELECT id, name, founded, area FROM isql_cities ORDER BY id",
        "",
    ]) + "\n")
    assert status == 0, out
    assert "ERROR" not in out, out
    assert "SQLRowCount returns 2" in out  # the UPDATE
    rows = table_rows(out)
    assert rows[0] == ["id", "name", "founded", "area"], out
    # isql shows NULL as an empty cell.
    assert rows[1:] == [["1", "Köln", "0050-01-01", "406.02"], ["2", "Zürich", "", "88.88"]], out
    assert "2 rows fetched" in out


def test_help_lists_tables_and_a_tables_columns(registration):
    isql(registration, "DROP TABLE IF EXISTS isql_listed\n"
                       "CREATE TABLE isql_listed (code CHAR(2) NOT NULL, label VARCHAR(20))\n")
    status, out = isql(registration, "help\n")
    assert status == 0 and "ERROR" not in out, out
    rows = table_rows(out)
    assert rows[0][:5] == ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"], out
    assert ["isql_listed", "TABLE"] in [row[2:4] for row in rows[1:]], out

    status, out = isql(registration, "help isql_listed\n")
    assert status == 0 and "ERROR" not in out, out
    rows = table_rows(out)
    assert rows[0][2:4] == ["TABLE_NAME", "COLUMN_NAME"], out
    assert [row[3] for row in rows[1:]] == ["code", "label"], out


def test_errors_print_their_sqlstate_and_the_session_goes_on(registration):
    # isql allocates its environment the ODBC 2 way, so it gets ODBC 2 states.
    status, out = isql(registration, "SELECT * FROM isql_nowhere\nSELECT 7 * 6\n")
    assert "[S0002]" in out and "isql_nowhere" in out, out
    assert ["42"] in table_rows(out), out


@pytest.mark.parametrize("user, password", [(kel.USER, "wrong"), ("nobody", kel.PASSWORD)])
def test_a_refused_login_fails_to_connect_with_28000(registration, user, password):
    status, out = isql(registration, "SELECT 1\n", user, password)
    assert status != 0
    assert "[28000]" in out and "Could not SQLConnect" in out, out
