"""kelodbc through pyodbc and the unixODBC driver manager, against a real
kelserver: connecting, parameters and values of every type, catalogs,
errors with their SQLSTATE, transactions and concurrent connections."""
import datetime
import decimal
import threading
import time

import pyodbc
import pytest

import kelserver_fixture as kel

# What PostgreSQL calls a double and bytes; the rest is declared alike.
POSTGRES = kel.BACKEND == "postgres"
DOUBLE = "DOUBLE PRECISION" if POSTGRES else "DOUBLE"
BLOB = "BYTEA" if POSTGRES else "BLOB"

# One row per kind of value: the column's declared type, the value bound as
# a parameter and what reading it back must give.
VALUES = [
    ("i", "INTEGER", -2147483647, -2147483647),
    ("big", "BIGINT", 9007199254740993, 9007199254740993),
    ("f", DOUBLE, 3.25e-7, 3.25e-7),
    ("d", "DECIMAL(12,3)", decimal.Decimal("-123456.789"), decimal.Decimal("-123456.789")),
    ("s", "VARCHAR(60)", "Grüße aus Köln – 東京 €", "Grüße aus Köln – 東京 €"),
    ("b", BLOB, b"\x00\x01\x7f\x80\xfe\xff", b"\x00\x01\x7f\x80\xfe\xff"),
    ("dt", "DATE", datetime.date(2024, 2, 29), datetime.date(2024, 2, 29)),
    ("tm", "TIME", datetime.time(13, 45, 7), datetime.time(13, 45, 7)),
    ("ts", "TIMESTAMP", datetime.datetime(1999, 12, 31, 23, 59, 58),
     datetime.datetime(1999, 12, 31, 23, 59, 58)),
    ("ok", "BOOLEAN", True, True),
]
COLUMNS = ", ".join(f"{name} {declared}" for name, declared, _, _ in VALUES)
NAMES = ", ".join(name for name, _, _, _ in VALUES)
MARKS = ", ".join("?" for _ in VALUES)


def make_table(cursor, table, definition):
    cursor.execute(f"DROP TABLE IF EXISTS {table}")
    cursor.execute(f"CREATE TABLE {table} ({definition})")


# ---- connecting ---------------------------------------------------------------

def connection_strings(server):
    return [
        f"DSN={kel.DSN};UID={kel.USER};PWD={kel.PASSWORD}",
        f"DRIVER={{KEL}};SERVER={server.address};DATABASE={kel.DATABASE};"
        f"UID={kel.USER};PWD={kel.PASSWORD};CREATE={kel.CREATE};CONNECTTIMEOUT=5",
        # Keywords in any case, the aliases of UID and PWD.
        f"driver=KEL;Server={server.address};database={kel.DATABASE};"
        f"User={kel.USER};Password={kel.PASSWORD};RecordMode=0;charset=UTF-8",
    ]


@pytest.mark.parametrize("form", range(3), ids=["dsn", "driver", "aliases"])
def test_connects_by_dsn_and_by_connection_string(server, registration, form):
    c = pyodbc.connect(connection_strings(server)[form], autocommit=True)
    try:
        assert c.cursor().execute("SELECT 6 * 7").fetchone()[0] == 42
    finally:
        c.close()


def test_connection_string_keywords_override_the_dsns(registration):
    # The DSN names DATABASE; the connection string names another one.
    own = pyodbc.connect(f"DSN={kel.DSN};UID={kel.USER};PWD={kel.PASSWORD};"
                         f"DATABASE={kel.OTHER_DATABASE};CREATE={kel.CREATE}", autocommit=True)
    make_table(own.cursor(), "only_in_other", "a INTEGER")
    default = pyodbc.connect(f"DSN={kel.DSN};UID={kel.USER};PWD={kel.PASSWORD}", autocommit=True)
    try:
        names = [r[2].lower() for r in default.cursor().tables().fetchall()]
        assert "only_in_other" not in names
        names = [r[2].lower() for r in own.cursor().tables().fetchall()]
        assert "only_in_other" in names
    finally:
        own.close()
        default.close()


def test_a_braced_password_may_hold_semicolons_equals_and_braces(server, registration):
    server.add_user("odd", "a;b}c=d")
    c = pyodbc.connect(f"DSN={kel.DSN};UID=odd;PWD={{a;b}}}}c=d}}", autocommit=True)
    try:
        assert c.cursor().execute("SELECT 1").fetchone()[0] == 1
    finally:
        c.close()


def test_a_wrong_password_is_refused_with_28000(server, registration):
    with pytest.raises(pyodbc.Error) as refused:
        pyodbc.connect(f"DSN={kel.DSN};UID={kel.USER};PWD=wrong", autocommit=True)
    assert refused.value.args[0] == "28000"


# A port where nothing listens refuses the connection: 08004, as the
# client library reports it.
@pytest.mark.parametrize("text, state", [
    ("DRIVER={{KEL}};SERVER=127.0.0.1:{free};DATABASE=x;UID=u;PWD=p;CONNECTTIMEOUT=1", "08004"),
    ("DRIVER={{KEL}};SERVER={address};DATABASE=nosuchdb;UID={user};PWD={password};CREATE=0",
     "08004"),
], ids=["no server", "missing database"])
def test_failed_connects_raise_their_sqlstate(server, registration, text, state):
    with kel.refusing_port() as free, pytest.raises(pyodbc.Error) as refused:
        pyodbc.connect(text.format(free=free, address=server.address, user=kel.USER,
                                   password=kel.PASSWORD), autocommit=True)
    assert refused.value.args[0] == state


# ---- values -------------------------------------------------------------------

def test_parameters_of_every_type_read_back_equal(cursor):
    make_table(cursor, "every_type", COLUMNS)
    cursor.execute(f"INSERT INTO every_type ({NAMES}) VALUES ({MARKS})",
                   *[bound for _, _, bound, _ in VALUES])
    assert cursor.rowcount == 1
    row = cursor.execute(f"SELECT {NAMES} FROM every_type").fetchone()
    for (name, declared, _, expected), got in zip(VALUES, row):
        assert got == expected, f"{name} {declared}: {got!r}"
        assert type(got) is type(expected) or (declared == "BIGINT" and got == expected), \
            f"{name} {declared}: {type(got).__name__}"
    assert cursor.fetchone() is None


def test_description_names_the_columns_and_their_python_types(cursor):
    make_table(cursor, "described", COLUMNS)
    cursor.execute(f"SELECT {NAMES} FROM described")
    assert [d[0] for d in cursor.description] == [name for name, _, _, _ in VALUES]
    types = {d[0]: d[1] for d in cursor.description}
    assert types["i"] is int and types["f"] is float and types["s"] is str
    assert types["d"] is decimal.Decimal and types["b"] in (bytes, bytearray)
    assert types["dt"] is datetime.date and types["tm"] is datetime.time
    assert types["ts"] is datetime.datetime and types["ok"] is bool


def test_none_binds_and_reads_back_as_null_in_every_column(cursor):
    make_table(cursor, "nulls", "n INTEGER, " + COLUMNS)
    cursor.execute(f"INSERT INTO nulls (n, {NAMES}) VALUES (1, {MARKS})", *[None] * len(VALUES))
    row = cursor.execute(f"SELECT {NAMES} FROM nulls WHERE n = ?", 1).fetchone()
    assert list(row) == [None] * len(VALUES)
    assert cursor.execute("SELECT count(*) FROM nulls WHERE s IS NULL AND i IS NULL").fetchone()[0] == 1


def test_text_of_the_full_value_length_and_empty_text_survive(cursor):
    make_table(cursor, "texts", "k INTEGER, s VARCHAR(255)")
    long_text = "x" * 253 + "é"  # 255 bytes in UTF-8, the longest value
    cursor.execute("INSERT INTO texts VALUES (?, ?)", 1, long_text)
    cursor.execute("INSERT INTO texts VALUES (?, ?)", 2, "")
    cursor.execute("INSERT INTO texts VALUES (?, ?)", 3, "it's \"quoted\"; -- not a comment")
    rows = cursor.execute("SELECT s FROM texts ORDER BY k").fetchall()
    assert [r[0] for r in rows] == [long_text, "", "it's \"quoted\"; -- not a comment"]


def test_non_ascii_text_in_sql_reads_back(cursor):
    assert cursor.execute("SELECT 'Grüße – 東京' AS w").fetchone()[0] == "Grüße – 東京"


# Texts in either C type: pyodbc binds str as wide characters unless told
# otherwise, and reads narrow columns as wide ones when told so.
@pytest.mark.parametrize("wide_in, wide_out", [(True, False), (False, False), (True, True),
                                               (False, True)])
def test_texts_travel_as_narrow_or_wide_characters(connect, wide_in, wide_out):
    c = connect()
    if not wide_in:
        c.setencoding(encoding="utf-8")
    if wide_out:
        c.setdecoding(pyodbc.SQL_CHAR, encoding="utf-16le", ctype=pyodbc.SQL_WCHAR)
    cursor = c.cursor()
    make_table(cursor, "encodings", "s VARCHAR(100)")
    text = "Grüße – 東京 € " + "x" * 40
    cursor.execute("INSERT INTO encodings VALUES (?)", text)
    assert cursor.execute("SELECT s FROM encodings").fetchone()[0] == text


# pyodbc calls the wide entry points, whose lengths count characters.
@pytest.mark.parametrize("what", ["column name", "error message"])
def test_non_ascii_names_and_messages_keep_their_length(cursor, what):
    if what == "column name":
        cursor.execute('SELECT 1 AS "größe"')
        assert cursor.description[0][0] == "größe"
    else:
        with pytest.raises(pyodbc.ProgrammingError) as raised:
            cursor.execute("SELECT * FROM tabelle_ä")
        assert "\x00" not in raised.value.args[1] and "tabelle_ä" in raised.value.args[1]


def test_charset_latin1_stores_single_bytes_and_refuses_what_it_cannot_hold(connect):
    c = connect(CHARSET="ISO-8859-1")
    c.setdecoding(pyodbc.SQL_CHAR, encoding="utf-16le", ctype=pyodbc.SQL_WCHAR)
    cursor = c.cursor()
    make_table(cursor, "latin1", "s VARCHAR(20)")
    # SQLite keeps the bytes it is given; PostgreSQL checks texts against
    # its database's encoding (UTF-8 here), where single bytes have no place.
    if not POSTGRES:
        cursor.execute("INSERT INTO latin1 VALUES (?)", "Grüße")
        row = cursor.execute("SELECT s, length(CAST(s AS BLOB)) FROM latin1").fetchone()
        assert tuple(row) == ("Grüße", 5)
    with pytest.raises(pyodbc.Error) as refused:
        cursor.execute("INSERT INTO latin1 VALUES (?)", "東京")
    assert refused.value.args[0] == "22018"


def test_fetchone_fetchmany_fetchall_walk_the_same_rows(cursor):
    make_table(cursor, "numbers", f"n INTEGER PRIMARY KEY, half {DOUBLE}, label VARCHAR(10)")
    cursor.executemany("INSERT INTO numbers VALUES (?, ?, ?)",
                       [(n, n / 2, None if n % 5 == 0 else f"n{n}") for n in range(1, 26)])
    cursor.execute("SELECT n, half, label FROM numbers ORDER BY n")
    first = cursor.fetchone()
    assert tuple(first) == (1, 0.5, "n1")
    assert [r.n for r in cursor.fetchmany(10)] == list(range(2, 12))
    rest = cursor.fetchall()
    assert [r.n for r in rest] == list(range(12, 26))
    assert [r.label for r in rest if r.n % 5 == 0] == [None, None, None]
    assert cursor.fetchmany(10) == [] and cursor.fetchone() is None
    cursor.execute("SELECT n FROM numbers WHERE n > ?", 100)
    assert cursor.fetchall() == []


def test_rowcount_of_changes(cursor):
    make_table(cursor, "counted", "n INTEGER")
    cursor.executemany("INSERT INTO counted VALUES (?)", [(n,) for n in range(10)])
    assert cursor.execute("UPDATE counted SET n = n + 100 WHERE n < ?", 4).rowcount == 4
    assert cursor.execute("DELETE FROM counted").rowcount == 10


# ---- catalogs -----------------------------------------------------------------

ODBC3_TABLES = ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"]
ODBC3_COLUMNS = ["TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE",
                 "TYPE_NAME", "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS", "NUM_PREC_RADIX",
                 "NULLABLE", "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                 "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE"]


def test_tables_lists_tables_and_views_with_odbc3_columns(cursor):
    make_table(cursor, "cat_one", "a INTEGER")
    make_table(cursor, "cat_two", "a INTEGER")
    cursor.execute("DROP VIEW IF EXISTS cat_view")
    cursor.execute("CREATE VIEW cat_view AS SELECT a FROM cat_one")
    rows = cursor.tables().fetchall()
    assert [d[0].upper() for d in cursor.description][:5] == ODBC3_TABLES
    kinds = {r[2].lower(): r[3] for r in rows}
    assert kinds.get("cat_one") == "TABLE" and kinds.get("cat_two") == "TABLE"
    assert "cat_view" in kinds
    assert not any(name.startswith("sqlite_") for name in kinds)
    only = cursor.tables(table="cat_two").fetchall()
    assert [r[2].lower() for r in only] == ["cat_two"]
    assert [r[2].lower() for r in cursor.tables(table="cat_%").fetchall()] == \
        ["cat_one", "cat_two", "cat_view"]


def test_tables_tells_views_from_tables(cursor):
    make_table(cursor, "typed_table", "a INTEGER")
    cursor.execute("DROP VIEW IF EXISTS typed_view")
    cursor.execute("CREATE VIEW typed_view AS SELECT a FROM typed_table")
    kinds = {r[2].lower(): r[3] for r in cursor.tables(table="typed_%").fetchall()}
    assert kinds == {"typed_table": "TABLE", "typed_view": "VIEW"}
    views = cursor.tables(tableType="VIEW").fetchall()
    assert "typed_view" in [r[2].lower() for r in views]


def test_columns_describes_each_column_in_order_with_odbc3_columns(cursor):
    make_table(cursor, "described_cols",
               "id INTEGER NOT NULL, name VARCHAR(40), price DECIMAL(8,2), born DATE, "
               f"at TIME, stamp TIMESTAMP, ratio {DOUBLE}, flag BOOLEAN, data {BLOB}")
    rows = cursor.columns(table="described_cols").fetchall()
    assert [d[0].upper() for d in cursor.description][:18] == ODBC3_COLUMNS
    by_name = {r[3].lower(): r for r in rows}
    assert [r[3].lower() for r in rows] == ["id", "name", "price", "born", "at", "stamp", "ratio",
                                            "flag", "data"]
    assert [r[16] for r in rows] == list(range(1, 10))  # ORDINAL_POSITION
    # PostgreSQL's DECIMAL is NUMERIC under another name.
    price_types = {2} if POSTGRES else {3}
    expected_types = {"id": {4}, "name": {12, -9}, "price": price_types, "born": {91}, "at": {92},
                      "stamp": {93}, "ratio": {8}, "flag": {-7}, "data": {-2, -3, -4}}
    for name, types in expected_types.items():
        assert by_name[name][4] in types, f"{name}: DATA_TYPE {by_name[name][4]}"
    assert by_name["name"][6] == 40  # COLUMN_SIZE
    assert (by_name["price"][6], by_name["price"][8]) == (8, 2)  # COLUMN_SIZE, DECIMAL_DIGITS
    assert by_name["id"][10] == 0 and by_name["name"][10] == 1  # NULLABLE
    assert by_name["id"][17] == "NO" and by_name["name"][17] == "YES"  # IS_NULLABLE


def test_columns_of_a_missing_table_is_empty(cursor):
    assert cursor.columns(table="no_such_table_here").fetchall() == []


# ---- errors -------------------------------------------------------------------

@pytest.mark.parametrize("sql, state, kind", [
    ("SELEKT 1", "42000", pyodbc.ProgrammingError),
    ("SELECT * FROM no_such_table", "42S02", pyodbc.ProgrammingError),
    ("SELECT no_such_column FROM errors_t", "42S22", pyodbc.ProgrammingError),
    ("CREATE TABLE errors_t (a INTEGER)", "42S01", pyodbc.ProgrammingError),
    ("INSERT INTO errors_t VALUES (1)", "23000", pyodbc.IntegrityError),
], ids=["syntax", "no table", "no column", "table exists", "constraint"])
def test_errors_raise_with_their_sqlstate(cursor, sql, state, kind):
    make_table(cursor, "errors_t", "a INTEGER PRIMARY KEY")
    cursor.execute("INSERT INTO errors_t VALUES (1)")
    with pytest.raises(kind) as raised:
        cursor.execute(sql)
    assert raised.value.args[0] == state
    assert len(raised.value.args[1]) > 0
    # The connection stays usable after a failed statement.
    assert cursor.execute("SELECT count(*) FROM errors_t").fetchone()[0] == 1


def test_wrong_parameter_count_is_an_error(cursor):
    make_table(cursor, "params_t", "a INTEGER, b INTEGER")
    with pytest.raises(pyodbc.Error):
        cursor.execute("INSERT INTO params_t VALUES (?, ?)", 1)
    assert cursor.execute("SELECT count(*) FROM params_t").fetchone()[0] == 0


# ---- transactions ---------------------------------------------------------------

def test_commit_keeps_and_rollback_drops_the_work_of_a_transaction(connect):
    setup = connect().cursor()
    make_table(setup, "accounts", "id INTEGER PRIMARY KEY, balance INTEGER")
    setup.execute("INSERT INTO accounts VALUES (1, 100), (2, 100)")

    worker = connect(autocommit=False)
    assert worker.autocommit is False
    c = worker.cursor()
    c.execute("UPDATE accounts SET balance = balance - 30 WHERE id = ?", 1)
    c.execute("UPDATE accounts SET balance = balance + 30 WHERE id = ?", 2)
    worker.commit()
    c.execute("UPDATE accounts SET balance = 0 WHERE id = ?", 1)
    c.execute("DELETE FROM accounts WHERE id = ?", 2)
    c.execute("INSERT INTO accounts VALUES (?, ?)", 3, 999)
    assert c.execute("SELECT count(*) FROM accounts").fetchone()[0] == 2  # seen inside
    worker.rollback()

    balances = setup.execute("SELECT id, balance FROM accounts ORDER BY id").fetchall()
    assert [tuple(r) for r in balances] == [(1, 70), (2, 130)]
    # The connection works on after a rollback, still in manual commit.
    c.execute("INSERT INTO accounts VALUES (?, ?)", 4, 1)
    worker.commit()
    assert setup.execute("SELECT count(*) FROM accounts").fetchone()[0] == 3


def test_autocommit_can_be_switched_on_again(connect):
    setup = connect().cursor()
    make_table(setup, "switch_t", "a INTEGER")
    worker = connect(autocommit=False)
    worker.cursor().execute("INSERT INTO switch_t VALUES (1)")
    worker.rollback()
    worker.autocommit = True
    worker.cursor().execute("INSERT INTO switch_t VALUES (2)")
    assert [r[0] for r in setup.execute("SELECT a FROM switch_t").fetchall()] == [2]


# ---- threads --------------------------------------------------------------------

def test_two_threads_on_two_connections_at_once(connect):
    setup = connect().cursor()
    for t in range(2):
        make_table(setup, f"thread_{t}", "n INTEGER, label VARCHAR(20)")
    connections = [connect() for _ in range(2)]
    start = threading.Barrier(2, timeout=30)
    results, failures = {}, []

    def work(t):
        try:
            c = connections[t].cursor()
            start.wait()
            for n in range(150):
                c.execute(f"INSERT INTO thread_{t} VALUES (?, ?)", n, f"t{t} row {n}")
                if n % 10 == 0:
                    c.execute(f"SELECT count(*) FROM thread_{t}")
                    assert c.fetchone()[0] == n + 1
            results[t] = c.execute(f"SELECT n, label FROM thread_{t} ORDER BY n").fetchall()
        except Exception as e:  # noqa: BLE001 - reported by the main thread
            failures.append(f"thread {t}: {e!r}")

    threads = [threading.Thread(target=work, args=(t,)) for t in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not any(thread.is_alive() for thread in threads), "a thread hangs"
    assert failures == []
    for t in range(2):
        assert [(r.n, r.label) for r in results[t]] == [(n, f"t{t} row {n}") for n in range(150)]


# ---- several statements, arrays of parameters, a lost server -----------------

def test_two_cursors_on_one_connection_read_in_turns(connect):
    c = connect()
    setup = c.cursor()
    make_table(setup, "turns", "n INTEGER")
    setup.executemany("INSERT INTO turns VALUES (?)", [(n,) for n in range(6)])
    up, down = c.cursor(), c.cursor()
    up.execute("SELECT n FROM turns ORDER BY n")
    down.execute("SELECT n FROM turns ORDER BY n DESC")
    seen = []
    for _ in range(6):
        seen.append((up.fetchone()[0], down.fetchone()[0]))
    assert seen == [(n, 5 - n) for n in range(6)]
    assert up.fetchone() is None and down.fetchone() is None


# An open write transaction holds up another connection's write: on
# SQLite any write (the server waits out its busy timeout, seconds), on
# PostgreSQL one that must wait for the same key.
CONTENDED = {
    "sqlite": ("a INTEGER", "INSERT INTO contended VALUES (2)"),
    "postgres": ("a INTEGER PRIMARY KEY", "INSERT INTO contended VALUES (1)"),
}


def test_a_reply_later_than_the_receive_timeout_raises_HYT00(connect):
    definition, held_up = CONTENDED[kel.BACKEND]
    setup = connect().cursor()
    make_table(setup, "contended", definition)
    holder = connect(autocommit=False)
    holder.cursor().execute("INSERT INTO contended VALUES (1)")
    waiting = connect(RECEIVETIMEOUT=1).cursor()
    start = time.monotonic()
    try:
        with pytest.raises(pyodbc.Error) as late:
            waiting.execute(held_up)
        assert late.value.args[0] == "HYT00"
        assert time.monotonic() - start < 4
        # Other connections are not held up by the one still waiting.
        assert connect().cursor().execute("SELECT 6").fetchone()[0] == 6
    finally:
        holder.rollback()


def test_a_lost_server_raises_08S01_at_once(registration, tmp_path):
    lost = kel.DATABASE + "_lost"
    own = kel.KelServer(str(tmp_path), databases=(lost,))
    try:
        c = pyodbc.connect(f"DRIVER={{KEL}};SERVER={own.address};DATABASE={lost};UID={kel.USER};"
                           f"PWD={kel.PASSWORD};CREATE={kel.CREATE};RECEIVETIMEOUT=20",
                           autocommit=True)
        cursor = c.cursor()
        assert cursor.execute("SELECT 1").fetchone()[0] == 1
        own.process.kill()
        own.process.wait(timeout=10)
        for _ in range(2):  # and again: the connection stays failed, nothing hangs
            with pytest.raises(pyodbc.Error) as lost:
                cursor.execute("SELECT 1").fetchone()
            assert lost.value.args[0] == "08S01"
        c.close()
    finally:
        own.close()


# Last: pyodbc packs these arrays without alignment, and a driver that
# loads from them with typed reads stops the sanitizer build's run here.
def test_fast_executemany_binds_arrays_of_parameters(cursor):
    make_table(cursor, "arrays", "n INTEGER, label VARCHAR(20), at DATE")
    rows = [(n, f"label {n}", datetime.date(2020, 1, 1) + datetime.timedelta(days=n))
            for n in range(40)]
    cursor.fast_executemany = True
    cursor.executemany("INSERT INTO arrays VALUES (?, ?, ?)", rows)
    cursor.fast_executemany = False
    got = cursor.execute("SELECT n, label, at FROM arrays ORDER BY n").fetchall()
    assert [tuple(r) for r in got] == rows
