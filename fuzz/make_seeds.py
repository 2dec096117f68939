#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/.

The client seeds are the control bytes of client_reply_fuzzer followed by a
reply stream in host form (header in clear, the rest unscrambled)."""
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


def write(target, seeds):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


write("client_reply", client)
