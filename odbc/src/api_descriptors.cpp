// The statement's implicit descriptors: their fields are views of the
// statement's bindings (ARD, APD), parameter descriptions (IPD) and result
// columns (IRD).

#include "app_memory.h"
#include "entry.h"
#include "result_fields.h"
#include "statement_run.h"

#include <cstring>

using namespace kelodbc;

namespace {

// How a descriptor field's value is written back to the application. Unknown marks a field this
// file does not recognise, which getField rejects with HY091 before looking at the descriptor
// kind.
enum class Width { Small, Integer, Len, ULen, Pointer, Text, Unknown };

// Maps a field identifier to the width its value is stored in. Text fields go through outputText
// and pointer fields through putPointer. Every other known field goes through putNumber, which
// narrows to the width chosen here.
Width widthOf(SQLSMALLINT field) {
  switch (field) {
  case SQL_DESC_COUNT: case SQL_DESC_ALLOC_TYPE: case SQL_DESC_CONCISE_TYPE:
  case SQL_DESC_DATETIME_INTERVAL_CODE: case SQL_DESC_FIXED_PREC_SCALE: case SQL_DESC_NULLABLE:
  case SQL_DESC_PARAMETER_TYPE: case SQL_DESC_PRECISION: case SQL_DESC_ROWVER: case SQL_DESC_SCALE:
  case SQL_DESC_SEARCHABLE: case SQL_DESC_TYPE: case SQL_DESC_UNNAMED: case SQL_DESC_UNSIGNED:
  case SQL_DESC_UPDATABLE:
    return Width::Small;
  case SQL_DESC_AUTO_UNIQUE_VALUE: case SQL_DESC_CASE_SENSITIVE: case SQL_DESC_DATETIME_INTERVAL_PRECISION:
  case SQL_DESC_NUM_PREC_RADIX: case SQL_DESC_BIND_TYPE:
    return Width::Integer;
  case SQL_DESC_DISPLAY_SIZE: case SQL_DESC_OCTET_LENGTH:
    return Width::Len;
  case SQL_DESC_LENGTH: case SQL_DESC_ARRAY_SIZE:
    return Width::ULen;
  case SQL_DESC_ARRAY_STATUS_PTR: case SQL_DESC_BIND_OFFSET_PTR: case SQL_DESC_DATA_PTR:
  case SQL_DESC_INDICATOR_PTR: case SQL_DESC_OCTET_LENGTH_PTR: case SQL_DESC_ROWS_PROCESSED_PTR:
    return Width::Pointer;
  case SQL_DESC_BASE_COLUMN_NAME: case SQL_DESC_BASE_TABLE_NAME: case SQL_DESC_CATALOG_NAME:
  case SQL_DESC_LABEL: case SQL_DESC_LITERAL_PREFIX: case SQL_DESC_LITERAL_SUFFIX:
  case SQL_DESC_LOCAL_TYPE_NAME: case SQL_DESC_NAME: case SQL_DESC_SCHEMA_NAME: case SQL_DESC_TABLE_NAME:
  case SQL_DESC_TYPE_NAME:
    return Width::Text;
  default:
    return Width::Unknown;
  }
}

// Writes number into value in the width the field has.
SQLRETURN putNumber(Width width, SQLLEN number, SQLPOINTER value, SQLINTEGER *length) {
  // Each output is optional. With a null value the caller still learns the size, and the reported
  // length is the size of the narrowed type, for example 2 for Small.
  auto put = [&](auto v) -> SQLRETURN {
    if (value != nullptr)
      storeApp(value, v);
    if (length != nullptr)
      *length = static_cast<SQLINTEGER>(sizeof v);
    return SQL_SUCCESS;
  };
  // Len, and any width not listed, is written as the full signed SQLLEN. ULen reinterprets the
  // same number as SQLULEN, so a negative number becomes a large unsigned value.
  switch (width) {
  case Width::Small: return put(static_cast<SQLSMALLINT>(number));
  case Width::Integer: return put(static_cast<SQLINTEGER>(number));
  case Width::ULen: return put(static_cast<SQLULEN>(number));
  default: return put(number);
  }
}

// The const is cast away only so the pointer can be written into the application's buffer as a
// plain void pointer; the reported length is the size of a pointer.
SQLRETURN putPointer(const void *p, SQLPOINTER value, SQLINTEGER *length) {
  void *copy = const_cast<void *>(p);
  if (value != nullptr)
    storeApp(value, copy);
  if (length != nullptr)
    *length = static_cast<SQLINTEGER>(sizeof copy);
  return SQL_SUCCESS;
}

// Reads one field from an implicit descriptor by looking it up in the statement the descriptor
// belongs to. Header fields are answered before the record number is checked. For records, a
// number below 1 fails with 07009, and a record past the end returns SQL_NO_DATA without a
// diagnostic.
SQLRETURN getField(Desc &d, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength,
                   SQLINTEGER *length) {
  Stmt &s = *d.stmt;
  Width width = widthOf(field);
  if (width == Width::Unknown)
    return failWith(d.diag, "HY091");
  // Every descriptor here is implicit, so the allocation type is always reported as automatic,
  // whatever the kind or record.
  if (field == SQL_DESC_ALLOC_TYPE)
    return putNumber(width, SQL_DESC_ALLOC_AUTO, value, length);
  switch (d.kind) {
  // IRD: the header fields come from the statement's fetch pointers and result column count.
  // Record fields are delegated to columnField. For example, with 3 result columns, record 4
  // returns SQL_NO_DATA and record 0 fails with 07009.
  case Desc::Kind::ImpRow: {
    if (field == SQL_DESC_ARRAY_STATUS_PTR)
      return putPointer(s.rowStatus, value, length);
    if (field == SQL_DESC_ROWS_PROCESSED_PTR)
      return putPointer(s.rowsFetched, value, length);
    if (field == SQL_DESC_COUNT)
      return putNumber(width, static_cast<SQLLEN>(s.columns.size()), value, length);
    if (record < 1 || static_cast<size_t>(record) > s.columns.size())
      return record < 1 ? failWith(d.diag, "07009") : SQL_NO_DATA;
    SQLLEN number = 0;
    char text[256];
    SQLSMALLINT textLength = 0;
    // columnField fills either the text or the number for the field; which one is used depends on
    // the field's width.
    SQLRETURN rc = columnField(s, static_cast<SQLUSMALLINT>(record), static_cast<SQLUSMALLINT>(field), text,
                               sizeof text, &textLength, &number);
    // The statement took the diagnostics; the descriptor reports them.
    d.diag.records = s.diag.records;
    if (rc == SQL_ERROR)
      return rc;
    // Text goes through outputText, which applies the caller's bufferLength; a false result from
    // outputText becomes SQL_ERROR.
    if (width == Width::Text)
      return outputText(d.diag, std::string(text), value, bufferLength, length) ? SQL_SUCCESS : SQL_ERROR;
    return putNumber(width, number, value, length);
  }
  // ARD: header fields come from the statement's row-array settings, and its status array is the
  // statement's row operation array, not the fetch status array.
  case Desc::Kind::AppRow: {
    switch (field) {
    case SQL_DESC_ARRAY_SIZE: return putNumber(width, static_cast<SQLLEN>(s.rowArraySize), value, length);
    case SQL_DESC_BIND_TYPE: return putNumber(width, static_cast<SQLLEN>(s.rowBindType), value, length);
    case SQL_DESC_BIND_OFFSET_PTR: return putPointer(s.rowBindOffset, value, length);
    case SQL_DESC_ARRAY_STATUS_PTR: return putPointer(s.rowOperation, value, length);
    // The count is the highest bound column number, not the size of the bindings vector. For
    // example, with five entries where only columns 1 and 3 are bound, it is 3.
    case SQL_DESC_COUNT: {
      SQLLEN count = 0;
      for (size_t k = 0; k < s.columnBindings.size(); ++k)
        if (s.columnBindings[k].bound)
          count = static_cast<SQLLEN>(k + 1);
      return putNumber(width, count, value, length);
    }
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    // An unbound record within the vector is treated like one past the end.
    if (static_cast<size_t>(record) > s.columnBindings.size() || !s.columnBindings[record - 1].bound)
      return SQL_NO_DATA;
    const ColumnBinding &b = s.columnBindings[record - 1];
    switch (field) {
    // The C type is reported for both the verbose and the concise type, and one indicator pointer
    // is returned for both the indicator and octet-length pointers.
    case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE: return putNumber(width, b.cType, value, length);
    case SQL_DESC_DATA_PTR: return putPointer(b.data, value, length);
    case SQL_DESC_INDICATOR_PTR: case SQL_DESC_OCTET_LENGTH_PTR: return putPointer(b.indicator, value, length);
    case SQL_DESC_OCTET_LENGTH: case SQL_DESC_LENGTH: return putNumber(width, b.bufferLength, value, length);
    // Precision and scale are not stored for application records, so they always read as 0.
    case SQL_DESC_PRECISION: case SQL_DESC_SCALE: return putNumber(width, 0, value, length);
    default: return failWith(d.diag, "HY091");
    }
  }
  // APD: no operation array is kept, so its status pointer always reads as null. The count is the
  // size of the parameter vector, with no check on whether each entry is bound.
  case Desc::Kind::AppParam: {
    switch (field) {
    case SQL_DESC_ARRAY_SIZE: return putNumber(width, static_cast<SQLLEN>(s.paramsetSize), value, length);
    case SQL_DESC_BIND_TYPE: return putNumber(width, static_cast<SQLLEN>(s.paramBindType), value, length);
    case SQL_DESC_BIND_OFFSET_PTR: return putPointer(s.paramBindOffset, value, length);
    case SQL_DESC_ARRAY_STATUS_PTR: return putPointer(nullptr, value, length);
    case SQL_DESC_COUNT: return putNumber(width, static_cast<SQLLEN>(s.paramBindings.size()), value, length);
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    if (static_cast<size_t>(record) > s.paramBindings.size())
      return SQL_NO_DATA;
    const ParamBinding &b = s.paramBindings[record - 1];
    switch (field) {
    case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE: return putNumber(width, b.cType, value, length);
    case SQL_DESC_DATA_PTR: return putPointer(b.data, value, length);
    case SQL_DESC_INDICATOR_PTR: case SQL_DESC_OCTET_LENGTH_PTR: return putPointer(b.indicator, value, length);
    case SQL_DESC_OCTET_LENGTH: case SQL_DESC_LENGTH: return putNumber(width, b.bufferLength, value, length);
    case SQL_DESC_PRECISION: case SQL_DESC_SCALE: return putNumber(width, 0, value, length);
    default: return failWith(d.diag, "HY091");
    }
  }
  // IPD: it reads the same parameter vector as the APD, so the two descriptors always report the
  // same count and the same set of records.
  case Desc::Kind::ImpParam: {
    switch (field) {
    case SQL_DESC_ARRAY_STATUS_PTR: return putPointer(s.paramStatus, value, length);
    case SQL_DESC_ROWS_PROCESSED_PTR: return putPointer(s.paramsProcessed, value, length);
    case SQL_DESC_COUNT: return putNumber(width, static_cast<SQLLEN>(s.paramBindings.size()), value, length);
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    if (static_cast<size_t>(record) > s.paramBindings.size())
      return SQL_NO_DATA;
    const ParamBinding &b = s.paramBindings[record - 1];
    switch (field) {
    // The verbose type is derived from the concise SQL type with verboseType, and the interval
    // code comes from datetimeSubcode.
    case SQL_DESC_TYPE: return putNumber(width, verboseType(b.sqlType), value, length);
    case SQL_DESC_CONCISE_TYPE: return putNumber(width, b.sqlType, value, length);
    case SQL_DESC_DATETIME_INTERVAL_CODE: return putNumber(width, datetimeSubcode(b.sqlType), value, length);
    case SQL_DESC_LENGTH: case SQL_DESC_PRECISION:
      return putNumber(width, static_cast<SQLLEN>(b.columnSize), value, length);
    case SQL_DESC_SCALE: return putNumber(width, b.digits, value, length);
    case SQL_DESC_PARAMETER_TYPE: return putNumber(width, b.ioType, value, length);
    // Nullability, unnamed status and an empty name are fixed answers, not values stored per
    // parameter.
    case SQL_DESC_NULLABLE: return putNumber(width, SQL_NULLABLE, value, length);
    case SQL_DESC_UNNAMED: return putNumber(width, SQL_UNNAMED, value, length);
    case SQL_DESC_NAME: return outputText(d.diag, std::string(), value, bufferLength, length) ? SQL_SUCCESS : SQL_ERROR;
    default: return failWith(d.diag, "HY091");
    }
  }
  }
  // Reached only if the descriptor kind matches none of the cases above.
  return failWith(d.diag, "HY091");
}

// SQLSetDescField passes integer values inside the pointer argument; this unpacks them as an
// unsigned number.
SQLULEN asInteger(SQLPOINTER value) { return static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value)); }

// Writes one field into the statement behind the descriptor. Unlike getField it does not consult
// widthOf, so each kind rejects the fields it does not handle through its own default case.
// Writing to a record past the end first grows the matching bindings vector.
SQLRETURN setField(Desc &d, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value) {
  Stmt &s = *d.stmt;
  SQLULEN n = asInteger(value);
  switch (d.kind) {
  // On the IRD only the two application-owned pointers can be set; any other field fails with
  // HY016.
  case Desc::Kind::ImpRow:
    if (field == SQL_DESC_ARRAY_STATUS_PTR) {
      s.rowStatus = static_cast<SQLUSMALLINT *>(value);
      return SQL_SUCCESS;
    }
    if (field == SQL_DESC_ROWS_PROCESSED_PTR) {
      s.rowsFetched = static_cast<SQLULEN *>(value);
      return SQL_SUCCESS;
    }
    return failWith(d.diag, "HY016", "Cannot modify an implementation row descriptor");
  case Desc::Kind::AppRow:
    switch (field) {
    // An array size of zero is rejected with HY024, so the row array size stays at least 1 through
    // this path.
    case SQL_DESC_ARRAY_SIZE:
      if (n == 0)
        return failWith(d.diag, "HY024");
      s.rowArraySize = n;
      return SQL_SUCCESS;
    case SQL_DESC_BIND_TYPE: s.rowBindType = n; return SQL_SUCCESS;
    case SQL_DESC_BIND_OFFSET_PTR: s.rowBindOffset = static_cast<SQLLEN *>(value); return SQL_SUCCESS;
    case SQL_DESC_ARRAY_STATUS_PTR: s.rowOperation = static_cast<SQLUSMALLINT *>(value); return SQL_SUCCESS;
    // Setting the count resizes the bindings vector. Shrinking drops the trailing bindings, and
    // growing appends default-constructed entries.
    case SQL_DESC_COUNT:
      s.columnBindings.resize(n);
      return SQL_SUCCESS;
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    // Setting a field on record 5 when only 2 bindings exist grows the vector to 5 before the
    // record is written.
    if (s.columnBindings.size() < static_cast<size_t>(record))
      s.columnBindings.resize(static_cast<size_t>(record));
    {
      ColumnBinding &b = s.columnBindings[record - 1];
      switch (field) {
      case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE:
        // SQL_C_DEFAULT and any type accepted by knownCType are stored; anything else fails with
        // HY003.
        if (n != SQL_C_DEFAULT && !knownCType(static_cast<SQLSMALLINT>(n)))
          return failWith(d.diag, "HY003");
        b.cType = static_cast<SQLSMALLINT>(n);
        return SQL_SUCCESS;
      // A column counts as bound when it has a data pointer, or already has an indicator. Setting
      // the indicator afterwards does not update bound, so the order of calls matters.
      case SQL_DESC_DATA_PTR: b.data = value; b.bound = value != nullptr || b.indicator != nullptr; return SQL_SUCCESS;
      case SQL_DESC_INDICATOR_PTR: case SQL_DESC_OCTET_LENGTH_PTR:
        b.indicator = static_cast<SQLLEN *>(value);
        return SQL_SUCCESS;
      case SQL_DESC_OCTET_LENGTH: case SQL_DESC_LENGTH: b.bufferLength = static_cast<SQLLEN>(n); return SQL_SUCCESS;
      // Precision and scale are accepted but not stored, which is why getField reports 0 for them.
      case SQL_DESC_PRECISION: case SQL_DESC_SCALE: return SQL_SUCCESS;
      default: return failWith(d.diag, "HY091");
      }
    }
  case Desc::Kind::AppParam:
    switch (field) {
    case SQL_DESC_ARRAY_SIZE:
      if (n == 0)
        return failWith(d.diag, "HY024");
      s.paramsetSize = n;
      return SQL_SUCCESS;
    case SQL_DESC_BIND_TYPE: s.paramBindType = n; return SQL_SUCCESS;
    case SQL_DESC_BIND_OFFSET_PTR: s.paramBindOffset = static_cast<SQLLEN *>(value); return SQL_SUCCESS;
    // Only a null operation array is accepted, which matches getField always reporting null.
    case SQL_DESC_ARRAY_STATUS_PTR:
      if (value != nullptr)
        return failWith(d.diag, "HYC00", "Parameter operation arrays are not supported");
      return SQL_SUCCESS;
    // This resizes the vector shared with the IPD, so it changes the IPD's count as well.
    case SQL_DESC_COUNT: s.paramBindings.resize(n); return SQL_SUCCESS;
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    if (s.paramBindings.size() < static_cast<size_t>(record))
      s.paramBindings.resize(static_cast<size_t>(record));
    {
      ParamBinding &b = s.paramBindings[record - 1];
      switch (field) {
      case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE:
        if (n != SQL_C_DEFAULT && !knownCType(static_cast<SQLSMALLINT>(n)))
          return failWith(d.diag, "HY003");
        b.cType = static_cast<SQLSMALLINT>(n);
        return SQL_SUCCESS;
      // Unlike the column case, any data pointer, including null, marks the parameter as bound.
      case SQL_DESC_DATA_PTR: b.data = value; b.bound = true; return SQL_SUCCESS;
      case SQL_DESC_INDICATOR_PTR: case SQL_DESC_OCTET_LENGTH_PTR:
        b.indicator = static_cast<SQLLEN *>(value);
        return SQL_SUCCESS;
      case SQL_DESC_OCTET_LENGTH: case SQL_DESC_LENGTH: b.bufferLength = static_cast<SQLLEN>(n); return SQL_SUCCESS;
      case SQL_DESC_PRECISION: case SQL_DESC_SCALE: return SQL_SUCCESS;
      default: return failWith(d.diag, "HY091");
      }
    }
  // IPD: its count and records live in the same parameter vector as the APD, so resizing or
  // growing it here affects both descriptors.
  case Desc::Kind::ImpParam:
    switch (field) {
    case SQL_DESC_ARRAY_STATUS_PTR: s.paramStatus = static_cast<SQLUSMALLINT *>(value); return SQL_SUCCESS;
    case SQL_DESC_ROWS_PROCESSED_PTR: s.paramsProcessed = static_cast<SQLULEN *>(value); return SQL_SUCCESS;
    case SQL_DESC_COUNT: s.paramBindings.resize(n); return SQL_SUCCESS;
    default: break;
    }
    if (record < 1)
      return failWith(d.diag, "07009");
    if (s.paramBindings.size() < static_cast<size_t>(record))
      s.paramBindings.resize(static_cast<size_t>(record));
    {
      ParamBinding &b = s.paramBindings[record - 1];
      switch (field) {
      // The SQL type is stored without validation; both the verbose and concise identifiers write
      // the one concise field.
      case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE: b.sqlType = static_cast<SQLSMALLINT>(n); return SQL_SUCCESS;
      case SQL_DESC_LENGTH: case SQL_DESC_PRECISION: b.columnSize = n; return SQL_SUCCESS;
      case SQL_DESC_SCALE: b.digits = static_cast<SQLSMALLINT>(n); return SQL_SUCCESS;
      // Only input parameters are accepted. Nothing is stored, since input is the only direction
      // supported.
      case SQL_DESC_PARAMETER_TYPE:
        if (n != SQL_PARAM_INPUT)
          return failWith(d.diag, "HYC00", "Output parameters are not supported");
        return SQL_SUCCESS;
      // Accepted for compatibility but not stored; getField returns fixed values for these fields.
      case SQL_DESC_NAME: case SQL_DESC_UNNAMED: case SQL_DESC_NULLABLE: return SQL_SUCCESS;
      default: return failWith(d.diag, "HY091");
      }
    }
  }
  return failWith(d.diag, "HY091");
}

} // namespace

extern "C" {

// The handle is resolved to a Desc through withDesc, and the work is done by getField.
SQLRETURN SQL_API SQLGetDescField(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT fieldIdentifier,
                                  SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  return withDesc(descriptorHandle, [&](Desc &d) {
    return getField(d, recNumber, fieldIdentifier, value, bufferLength, stringLength);
  });
}

// bufferLength is unused because setField stores no text.
SQLRETURN SQL_API SQLSetDescField(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT fieldIdentifier,
                                  SQLPOINTER value, SQLINTEGER bufferLength) {
  (void)bufferLength;
  return withDesc(descriptorHandle, [&](Desc &d) { return setField(d, recNumber, fieldIdentifier, value); });
}

// Builds the record from getField calls. Only the type read decides the result, so a missing
// record gives SQL_NO_DATA or 07009. Every other output starts at 0, and if its field is
// unsupported for this kind it is simply left as 0.
SQLRETURN SQL_API SQLGetDescRec(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLCHAR *name,
                                SQLSMALLINT bufferLength, SQLSMALLINT *stringLength, SQLSMALLINT *type,
                                SQLSMALLINT *subType, SQLLEN *length, SQLSMALLINT *precision,
                                SQLSMALLINT *scale, SQLSMALLINT *nullable) {
  return withDesc(descriptorHandle, [&](Desc &d) -> SQLRETURN {
    if (recNumber < 1)
      return failWith(d.diag, "07009");
    SQLSMALLINT small = 0;
    SQLRETURN rc = getField(d, recNumber, SQL_DESC_TYPE, &small, 0, nullptr);
    if (rc != SQL_SUCCESS)
      return rc;
    if (type != nullptr)
      *type = small;
    if (subType != nullptr) {
      *subType = 0;
      // On an ARD or APD the interval code is unsupported and subType stays 0. The diagnostic
      // posted by that failed read is then discarded.
      getField(d, recNumber, SQL_DESC_DATETIME_INTERVAL_CODE, subType, 0, nullptr);
      d.diag.records.clear();
    }
    if (length != nullptr) {
      SQLLEN octets = 0;
      // Only the IRD can answer the octet length; for other kinds the HY091 posted here is cleared
      // below and the length stays 0.
      getField(d, recNumber, SQL_DESC_OCTET_LENGTH, &octets, 0, nullptr);
      *length = octets;
    }
    // Each small field is zeroed first, so a field the kind cannot answer comes back as 0 rather
    // than as leftover data.
    auto smallField = [&](SQLSMALLINT field, SQLSMALLINT *out) {
      if (out == nullptr)
        return;
      *out = 0;
      getField(d, recNumber, field, out, 0, nullptr);
    };
    smallField(SQL_DESC_PRECISION, precision);
    smallField(SQL_DESC_SCALE, scale);
    smallField(SQL_DESC_NULLABLE, nullable);
    // This clears the diagnostics left by the optional reads above, so they are not reported for a
    // call that succeeds.
    d.diag.records.clear();
    // Only result columns have names; every other kind reports an empty name through outputText.
    if (name != nullptr || stringLength != nullptr) {
      char text[256] = {0};
      SQLINTEGER textLength = 0;
      if (d.kind == Desc::Kind::ImpRow)
        getField(d, recNumber, SQL_DESC_NAME, text, sizeof text, &textLength);
      d.diag.records.clear();
      if (!outputText(d.diag, std::string(text), name, bufferLength, stringLength))
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
  });
}

// subType is ignored. The fields are written through setField in a fixed order: type, then length
// or scale, then indicator, then data.
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT type,
                                SQLSMALLINT subType, SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale,
                                SQLPOINTER data, SQLLEN *stringLength, SQLLEN *indicator) {
  (void)subType;
  return withDesc(descriptorHandle, [&](Desc &d) -> SQLRETURN {
    // Packs an integer into the pointer argument in the same way that asInteger in setField
    // unpacks it.
    auto asPointer = [](SQLLEN v) { return reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(v)); };
    // The type is written first, and a failure stops the whole record, for example HY003 for an
    // unknown C type.
    SQLRETURN rc = setField(d, recNumber, SQL_DESC_TYPE, asPointer(type));
    if (rc != SQL_SUCCESS)
      return rc;
    if (d.kind == Desc::Kind::ImpParam) {
      // On the IPD a zero length falls back to the precision. For example, length 0 with precision
      // 10 stores a column size of 10. The result of this write is not checked.
      setField(d, recNumber, SQL_DESC_LENGTH, asPointer(length != 0 ? length : precision));
      return setField(d, recNumber, SQL_DESC_SCALE, asPointer(scale));
    }
    if (d.kind == Desc::Kind::ImpRow)
      return failWith(d.diag, "HY016");
    // The indicator is set before the data pointer so that, on an ARD, a null data pointer with an
    // indicator still marks the column as bound. The indicator is preferred over stringLength.
    setField(d, recNumber, SQL_DESC_OCTET_LENGTH, asPointer(length));
    setField(d, recNumber, SQL_DESC_INDICATOR_PTR, indicator != nullptr ? indicator : stringLength);
    return setField(d, recNumber, SQL_DESC_DATA_PTR, data);
  });
}

// The driver lock is held for the whole call, across both handle lookups, the read of the source
// and the write to the target. A null source gives SQL_INVALID_HANDLE without posting a
// diagnostic.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC sourceHandle, SQLHDESC targetHandle) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  Desc *source = toDesc(sourceHandle);
  if (source == nullptr)
    return SQL_INVALID_HANDLE;
  return runEntry(toDesc(targetHandle), [&](Desc &target) -> SQLRETURN {
    if (target.kind == Desc::Kind::ImpRow)
      return failWith(target.diag, "HY016");
    // Both descriptors must be the same kind. Because an IRD target is rejected first, this copies
    // either the row bindings with their array settings, or the parameter bindings with theirs.
    if (source->kind != target.kind)
      return failWith(target.diag, "HYC00", "Copies between descriptors of different kinds");
    Stmt &from = *source->stmt;
    Stmt &to = *target.stmt;
    if (target.kind == Desc::Kind::AppRow) {
      to.columnBindings = from.columnBindings;
      to.rowArraySize = from.rowArraySize;
      to.rowBindType = from.rowBindType;
      to.rowBindOffset = from.rowBindOffset;
    } else {
      to.paramBindings = from.paramBindings;
      to.paramsetSize = from.paramsetSize;
      to.paramBindType = from.paramBindType;
      to.paramBindOffset = from.paramBindOffset;
    }
    return SQL_SUCCESS;
  });
}

// The wide forms: text fields in UTF-16, their lengths in bytes
// (SQLGetDescRecW's name in characters). SQL_DESC_NAME is the only text
// an application may set, and it is not kept, so SQLSetDescFieldW passes
// through.

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT fieldIdentifier,
                                   SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER *stringLength) {
  // Non-text fields need no conversion and go straight to getField. Text is read narrow into a
  // local buffer, then converted with the connection's character set.
  return withDesc(descriptorHandle, [&](Desc &d) -> SQLRETURN {
    if (widthOf(fieldIdentifier) != Width::Text)
      return getField(d, recNumber, fieldIdentifier, value, bufferLength, stringLength);
    if (bufferLength < 0)
      return failWith(d.diag, "HY090");
    char text[1024] = {0};
    SQLINTEGER textLength = 0;
    SQLRETURN rc = getField(d, recNumber, fieldIdentifier, text, sizeof text, &textLength);
    // A result with info from the narrow read, such as truncation inside the local buffer, is kept
    // and returned below.
    if (rc == SQL_ERROR || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE)
      return rc;
    bool cut = false;
    // The capacity in UTF-16 units is the byte length halved, so 21 bytes gives 10 units. The
    // length returned is again in bytes, twice the unit count.
    size_t units = outputWide(text, d.stmt->dbc->charset, static_cast<SQLWCHAR *>(value), bufferLength / 2, cut);
    if (cut && value != nullptr)
      addDiag(d.diag, "01004");
    if (stringLength != nullptr)
      *stringLength = static_cast<SQLINTEGER>(2 * units);
    return rc;
  });
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT fieldIdentifier,
                                   SQLPOINTER value, SQLINTEGER bufferLength) {
  return SQLSetDescField(descriptorHandle, recNumber, fieldIdentifier, value, bufferLength);
}

// Runs the narrow form into a local buffer, with its own truncation and diagnostics, then converts
// the name to UTF-16 in a second pass. Here bufferLength and the returned length count characters
// rather than bytes.
SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLWCHAR *name,
                                 SQLSMALLINT bufferLength, SQLSMALLINT *stringLength, SQLSMALLINT *type,
                                 SQLSMALLINT *subType, SQLLEN *length, SQLSMALLINT *precision,
                                 SQLSMALLINT *scale, SQLSMALLINT *nullable) {
  char text[1024] = {0};
  SQLSMALLINT textLength = 0;
  SQLRETURN rc = SQLGetDescRec(descriptorHandle, recNumber, reinterpret_cast<SQLCHAR *>(text), sizeof text,
                               &textLength, type, subType, length, precision, scale, nullable);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
    return rc;
  // With neither name output requested there is nothing to convert, so the narrow result is
  // returned as is.
  if (name == nullptr && stringLength == nullptr)
    return rc;
  return withDesc(descriptorHandle, [&](Desc &d) -> SQLRETURN {
    if (bufferLength < 0)
      return failWith(d.diag, "HY090");
    bool cut = false;
    // bufferLength is passed through unchanged as the capacity in characters, and 01004 is added
    // only when a name buffer was given and the name was cut.
    size_t units = outputWide(text, d.stmt->dbc->charset, name, bufferLength, cut);
    if (cut && name != nullptr)
      addDiag(d.diag, "01004");
    if (stringLength != nullptr)
      *stringLength = static_cast<SQLSMALLINT>(units);
    return SQL_SUCCESS;
  });
}

} // extern "C"
