#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/.

The client seeds are the control bytes of client_reply_fuzzer followed by a
reply stream in host form (header in clear, the rest unscrambled); the server
seeds are request streams in the same form; the dialect seeds command texts."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

CREATE, DELETE, CLOSE, SETNAME, GETNAME, PREPARE, EXECUTE, EXECDIRECT, BIND, \
    ROWCOUNT, COLCOUNT, NEXT, COLATTR, VALUE, TABLES, COLUMNS = range(16)


def frame(kind, request_id, value, payload=b""):
    return struct.pack(">HHHHi", 0x0DBC, 12 + len(payload), request_id, kind, value) + payload


def done(request_id, value, payload=b""):
    return frame(1, request_id, value, payload)


def error(request_id, state, text, native):
    return frame(0, request_id, native, state + b"\0" + text + b"\0")


def control(exports, callback=False, tcp=False):
    flags = (1 if callback else 0) | (2 if tcp else 0) | ((len(exports) - 1) << 2)
    return bytes([flags]) + bytes((exports + [0, 0, 0, 0])[:4])


def value_payload(type_code, data):
    return struct.pack(">b3x", type_code) + data


client = {
    "row_count": control([ROWCOUNT]) + done(0, 42),
    "errors_then_done": control([EXECDIRECT]) + error(0, b"42S02", b"no such table", 7)
    + error(9, b"HY000", b"someone else's", 1) + frame(7, 0, 0) + done(0, 0),
    "error_callback": control([PREPARE, EXECUTE], callback=True)
    + error(0, b"37000", b"syntax", -2) + done(0, 0) + done(1, 1),
    "col_attr": control([COLATTR]) + done(0, 1, struct.pack(">bbbbb", 12, 10, 0, 1, 1)
                                         + b"NAME\0T\0VARCHAR\0"),
    "col_attr_bit": control([COLATTR]) + done(0, 1, struct.pack(">bbbbb", -7, 1, 0, 0, 1)
                                             + b"FLAG\0T\0BIT\0"),
    "value_text": control([VALUE]) + done(0, 1, value_payload(12, b"hello\0")),
    "value_integer": control([VALUE]) + done(0, 1, value_payload(4, struct.pack(">i", -5))),
    "value_double": control([VALUE]) + done(0, 1, value_payload(8, struct.pack(">d", 1.5))),
    "value_date": control([VALUE]) + done(0, 1, value_payload(9, struct.pack(">HHH", 2024, 2, 29))),
    "value_small": control([VALUE, VALUE]) + done(0, 1, value_payload(5, b"\xff\xfe"))
    + done(1, 1, value_payload(-6, b"\x07")),
    "value_none": control([VALUE]) + done(0, 0, value_payload(4, b"")),
    "cursor_name": control([SETNAME, GETNAME]) + done(0, 1)
    + done(1, 1, b"CUR1".ljust(32, b"\0")),
    "catalog": control([TABLES, COLUMNS, COLCOUNT, NEXT]) + done(0, 1) + done(1, 1) + done(2, 5)
    + done(3, 1),
    "statement": control([CREATE, BIND, DELETE, CLOSE]) + done(0, 3) + done(1, 1) + done(2, 1)
    + done(3, 1),
    "login_then_values": control([CREATE, EXECDIRECT, NEXT, VALUE], tcp=True) + done(0, 1)
    + done(1, 5) + done(2, 1) + done(3, 1) + done(4, 1, value_payload(1, b"x" * 300 + b"\0")),
    "login_refused": control([ROWCOUNT], tcp=True)
    + error(0, b"28000", b"Invalid user id or password", 0) + done(0, 0),
    "bad_magic": control([ROWCOUNT, ROWCOUNT]) + b"\x0d\xbd" + done(0, 1)[2:],
}


# ---- Server: request streams in host form ----------------------------------

OP = dict(connect=16, create=32, delete=48, close=64, setname=80, getname=96, prepare=112,
          execute=128, execdirect=144, bind=152, rowcount=176, colcount=192, colattr=208,
          next=224, value=240)


def request(opcode, request_id, body=b""):
    return struct.pack(">HHHH", 0x0DBC, 8 + len(body), request_id, opcode) + body


def login(request_id=0, user=b"u", password=b"pw", database=b"DB1"):
    return request(OP["connect"], request_id,
                   bytes([1, 0]) + database + b"\0here\0" + user + b"\0" + password + b"\0\0")


def plain(name, request_id, statement, *numbers):
    return request(OP[name], request_id, struct.pack(">i", statement)
                   + b"".join(struct.pack(">i", n) for n in numbers))


def text(name, request_id, statement, body):
    return request(OP[name], request_id, struct.pack(">i", statement) + body + b"\0\0\0\0")


def session(*requests):
    return login() + b"".join(r(i + 1) for i, r in enumerate(requests))


server = {
    "login_only": login(),
    "login_refused": login(password=b"wrong"),
    "no_login": plain("rowcount", 0, 1),
    "create_insert_select": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"CREATE TABLE T1(A INTEGER, B VARCHAR(20), C DOUBLE,"
                       b" D DATE, E SMALLINT, F TINYINT, G REAL, H NUMERIC(8,2))"),
        lambda i: text("execdirect", i, 1, b"INSERT INTO T1 VALUES(1, 'x', 1.5, '2024-02-29', 2,"
                       b" 3, 0.5, 12.25)"),
        lambda i: plain("rowcount", i, 1),
        lambda i: text("execdirect", i, 1, b"SELECT * FROM T1 WHERE A EQ 1 FORMAT COL 1 NAME 'ID'"),
        lambda i: plain("colcount", i, 1),
        lambda i: plain("colattr", i, 1, 1),
        lambda i: plain("next", i, 1),
        lambda i: plain("value", i, 1, 1, 1),
        lambda i: plain("value", i, 1, 1, 2),
        lambda i: plain("value", i, 1, 1, 3),
        lambda i: plain("value", i, 1, 1, 4),
        lambda i: plain("value", i, 1, 1, 8),
        lambda i: plain("close", i, 1),
        lambda i: plain("delete", i, 1)),
    "prepare_bind_execute": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"CREATE TABLE P(A INTEGER, B TEXT)"),
        lambda i: text("prepare", i, 1, b"INSERT INTO P VALUES(?, ?)"),
        lambda i: text("bind", i, 1, b"7"),
        lambda i: text("bind", i, 1, b"seven"),
        lambda i: plain("execute", i, 1),
        lambda i: text("setname", i, 1, b"MYCUR"),
        lambda i: plain("getname", i, 1)),
    "catalogs": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"CREATE TABLE T2(X INTEGER)"),
        lambda i: text("execdirect", i, 1, b"SELECT 'DB1', '', TABLE, 'TABLE', '' FROM DB1.$TAB "
                       b"FORMAT COL 1 NAME 'TABLE_QUALIFIER' ORDER BY 4, 1, 2, 3"),
        lambda i: plain("next", i, 1),
        lambda i: text("execdirect", i, 1, b"SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM "
                       b"DB1.$ODBCVAR WHERE TABLE_NAME EQ 'T2' ORDER BY TABLE_NAME"),
        lambda i: plain("next", i, 1),
        lambda i: plain("value", i, 1, 1, 3)),
    "hostile_files": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"ATTACH '/tmp/kel-fuzz-outside.db' AS o"),
        lambda i: text("execdirect", i, 1, b"ATTACH '/tmp/' || 'kel-fuzz-outside.db' AS o"),
        lambda i: text("execdirect", i, 1, b"ATTACH (SELECT 'file:/tmp/x?mode=rwc') AS o"),
        lambda i: text("prepare", i, 1, b"ATTACH ? AS o"),
        lambda i: text("bind", i, 1, b"/tmp/kel-fuzz-outside.db"),
        lambda i: plain("execute", i, 1),
        lambda i: text("execdirect", i, 1, b"VACUUM INTO '/tmp/kel-fuzz-outside.db'"),
        lambda i: text("prepare", i, 1, b"VACUUM INTO ?"),
        lambda i: text("bind", i, 1, b"/tmp/kel-fuzz-outside.db"),
        lambda i: plain("execute", i, 1),
        lambda i: text("execdirect", i, 1, b"ATTACH ':memory:' AS m"),
        lambda i: text("execdirect", i, 1, b"DETACH m"),
        lambda i: text("execdirect", i, 1, b"VACUUM")),
    "hostile_settings": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"PRAGMA soft_heap_limit = 1"),
        lambda i: text("execdirect", i, 1, b"PRAGMA hard_heap_limit = 1"),
        lambda i: text("execdirect", i, 1, b"PRAGMA temp_store_directory = '/tmp'"),
        lambda i: text("execdirect", i, 1, b"PRAGMA mmap_size = 1000000"),
        lambda i: text("execdirect", i, 1, b"PRAGMA journal_mode = DELETE"),
        lambda i: text("execdirect", i, 1, b"PRAGMA locking_mode = EXCLUSIVE"),
        lambda i: text("execdirect", i, 1, b"PRAGMA writable_schema = ON"),
        lambda i: text("execdirect", i, 1, b"SELECT * FROM pragma_soft_heap_limit(1)"),
        lambda i: text("execdirect", i, 1, b"PRAGMA table_info(sqlite_schema)"),
        lambda i: text("execdirect", i, 1, b"UPDATE sqlite_schema SET sql = 'x'")),
    "hostile_functions": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"SELECT load_extension('/tmp/x.so')"),
        lambda i: text("prepare", i, 1, b"SELECT load_extension(?)"),
        lambda i: text("bind", i, 1, b"/tmp/x.so"),
        lambda i: plain("execute", i, 1),
        lambda i: text("execdirect", i, 1, b"SELECT fts3_tokenizer('simple')"),
        lambda i: text("execdirect", i, 1, b"SELECT fts3_tokenizer('simple', x'0000000000000000')"),
        lambda i: text("execdirect", i, 1, b"CREATE VIRTUAL TABLE p USING dbstat"),
        lambda i: text("execdirect", i, 1, b"CREATE VIRTUAL TABLE f USING fts5(body)")),
    "hostile_sizes": session(
        lambda i: request(OP["create"], i),
        lambda i: text("execdirect", i, 1, b"SELECT zeroblob(2000000)"),
        lambda i: text("execdirect", i, 1, b"SELECT hex(randomblob(600000))"),
        lambda i: text("execdirect", i, 1, b"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1"
                       b" FROM c WHERE n < 10000000000) SELECT count(*) FROM c"),
        lambda i: text("execdirect", i, 1, b"SELECT printf('%.300c', 'v')"),
        lambda i: plain("next", i, 1),
        lambda i: plain("value", i, 1, 1, 1),
        lambda i: text("execdirect", i, 1, b"CREATE TABLE N(A NUMERIC(8,2))"),
        lambda i: text("execdirect", i, 1, b"INSERT INTO N VALUES(0)"),
        lambda i: text("execdirect", i, 1, b"SELECT A FROM N"),
        lambda i: plain("next", i, 1),
        lambda i: plain("value", i, 1, 1, 1)),
    "malformed": login() + request(OP["prepare"], 1, b"\0\0\0\1abc"),
    "unknown_opcode": login() + request(7, 1, b"\0\0\0\0"),
    "bad_magic": login() + b"\x0d\xbd\x00\x0c" + b"\0" * 8,
    "cut_short": login() + request(OP["create"], 1)[:5],
}

dialect = {
    "select": b"SELECT A, B FROM T1 WHERE A EQ 1 AND B NE 'EQ' FORMAT COL 1 NAME 'FIRST'",
    "tables": b"SELECT 'DB1', '', TABLE, 'TABLE', '' FROM DB1.$TAB FORMAT COL 1 NAME "
              b"'TABLE_QUALIFIER' FORMAT COL 2 NAME 'TABLE_OWNER' FORMAT COL 3 NAME 'TABLE_NAME' "
              b"FORMAT COL 4 NAME 'TABLE_TYPE' FORMAT COL 5 NAME 'REMARKS' ORDER BY 4, 1, 2, 3",
    "records": b"SELECT 'DB1', '', RECNAME, 'TABLE', '' FROM DB1.$REC ORDER BY 3",
    "columns": b"SELECT TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME,"
               b" PRECISION, LENGTH, SCALE, RADIX, NULLABLE, REMARKS FROM DB1.$ODBCCOL WHERE "
               b"TABLE_NAME EQ 'T1' ORDER BY TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME",
    "other_database": b"SELECT * FROM DB2.$ODBCVAR",
    "comparisons": b"SELECT * FROM T1 WHERE (A LT 3 OR A GE 5) AND NOT A LE -1 AND C GT 0.5",
    "quoted": b"SELECT \"EQ\", 'FORMAT COL 1 NAME' FROM T1 -- EQ\n WHERE A EQ ? /* NE */",
    "insert": b"INSERT INTO T1(B) VALUES('it''s'); UPDATE T1 SET B = NULL WHERE A EQ 2",
}


def write(target, seeds):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


write("client_reply", client)
write("server_request", server)
write("dialect", dialect)
