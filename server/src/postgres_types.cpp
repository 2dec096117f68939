// postgres_types.cpp - PostgreSQL type OIDs and modifiers to ODBC types.
#include "postgres_types.h"

#include <vector>

namespace kelserver {

namespace {

// How a type's modifier sizes its values.
enum class Sizing {
  Fixed,         // not at all; characters, when set, replaces the kind's size
  Characters,    // varchar(n), bpchar(n): the modifier is n plus a 4-byte header
  Numeric,       // numeric(p,s): ((p << 16) | s) plus the header, s in 11 bits
  Timestamp,     // timestamp(p): the modifier is p, the fraction's digits
  TimestampZone, // timestamptz(p): as timestamp, with the zone's offset after
};

struct Mapping {
  unsigned oid;
  TypeKind kind;
  Sizing sizing;
  int characters; // Fixed only: 0 for the kind's own size
};

constexpr Mapping kMappings[] = {
    {pgtype::kInt2, TypeKind::SmallInt, Sizing::Fixed, 0},
    {pgtype::kInt4, TypeKind::Integer, Sizing::Fixed, 0},
    {pgtype::kInt8, TypeKind::BigInt, Sizing::Fixed, 0},
    {pgtype::kOid, TypeKind::BigInt, Sizing::Fixed, 0}, // unsigned: beyond INTEGER
    {pgtype::kNumeric, TypeKind::Numeric, Sizing::Numeric, 0},
    {pgtype::kFloat4, TypeKind::Real, Sizing::Fixed, 0},
    {pgtype::kFloat8, TypeKind::Double, Sizing::Fixed, 0},
    {pgtype::kText, TypeKind::VarChar, Sizing::Fixed, 0},
    {pgtype::kVarchar, TypeKind::VarChar, Sizing::Characters, 0},
    {pgtype::kName, TypeKind::VarChar, Sizing::Fixed, 63},
    {pgtype::kBpchar, TypeKind::Char, Sizing::Characters, 0},
    {pgtype::kChar, TypeKind::Char, Sizing::Fixed, 1},
    {pgtype::kDate, TypeKind::Date, Sizing::Fixed, 0},
    {pgtype::kTime, TypeKind::Time, Sizing::Fixed, 0},
    {pgtype::kTimestamp, TypeKind::Timestamp, Sizing::Timestamp, 0},
    {pgtype::kTimestamptz, TypeKind::Timestamp, Sizing::TimestampZone, 0},
    {pgtype::kBool, TypeKind::Boolean, Sizing::Fixed, 0},
    {pgtype::kBytea, TypeKind::Blob, Sizing::Fixed, 0},
    {pgtype::kUuid, TypeKind::VarChar, Sizing::Fixed, 36},
    {pgtype::kJson, TypeKind::VarChar, Sizing::Fixed, 0},
    {pgtype::kJsonb, TypeKind::VarChar, Sizing::Fixed, 0},
};

// Every other type: its text.
constexpr Mapping kOtherType = {0, TypeKind::VarChar, Sizing::Fixed, 0};

constexpr int kHeader = 4;               // what PostgreSQL adds to a length modifier
constexpr int kMaxText = 255;            // characters of one value reply
constexpr int kMaxDescribedDigits = 127; // the most a column description says
constexpr int kDefaultFraction = 6;      // a timestamp's digits without a modifier
constexpr int kZoneText = 6;             // "+HH:MM"

const Mapping &mappingOf(unsigned oid) {
  for (const Mapping &mapping : kMappings)
    if (mapping.oid == oid)
      return mapping;
  return kOtherType;
}

// Precision and scale of numeric(p,s) from its modifier.
void numericSize(int typmod, int *precision, int *scale) {
  if (typmod < kHeader) {
    *precision = kMaxDescribedDigits;
    *scale = 0;
    return;
  }
  const int bits = typmod - kHeader;
  const int p = (bits >> 16) & 0xFFFF;
  const int s = ((bits & 0x7FF) ^ 1024) - 1024;
  *precision = s < 0 ? p - s : (s > p ? s : p);
  *scale = s < 0 ? 0 : s;
}

int timestampText(int typmod, bool zone) {
  const int fraction = typmod < 0 || typmod > kDefaultFraction ? kDefaultFraction : typmod;
  return 19 + (fraction > 0 ? fraction + 1 : 0) + (zone ? kZoneText : 0);
}

ColumnType describe(const Mapping &mapping, int typmod) {
  ColumnType type = columnTypeOfKind(mapping.kind);
  switch (mapping.sizing) {
  case Sizing::Fixed:
    if (mapping.characters > 0)
      type.precision = type.length = mapping.characters;
    break;
  case Sizing::Characters:
    if (typmod > kHeader && typmod - kHeader < kMaxText)
      type.precision = type.length = typmod - kHeader;
    break;
  case Sizing::Numeric:
    numericSize(typmod, &type.precision, &type.scale);
    type.length = type.precision + 2; // sign and point
    break;
  case Sizing::Timestamp:
  case Sizing::TimestampZone:
    type.precision = type.length = timestampText(typmod, mapping.sizing == Sizing::TimestampZone);
    break;
  }
  return type;
}

// The SQL twins of the computations above, over the modifier expression m.

std::string numericPrecisionSql(const std::string &m) {
  const std::string bits = "(" + m + " - " + std::to_string(kHeader) + ")";
  const std::string p = "((" + bits + " >> 16) & 65535)";
  const std::string s = "(((" + bits + " & 2047) # 1024) - 1024)";
  return "CASE WHEN " + m + " < " + std::to_string(kHeader) + " THEN " +
         std::to_string(kMaxDescribedDigits) + " WHEN " + s + " < 0 THEN " + p + " - " + s +
         " WHEN " + s + " > " + p + " THEN " + s + " ELSE " + p + " END";
}

std::string numericScaleSql(const std::string &m) {
  const std::string bits = "(" + m + " - " + std::to_string(kHeader) + ")";
  const std::string s = "(((" + bits + " & 2047) # 1024) - 1024)";
  return "CASE WHEN " + m + " < " + std::to_string(kHeader) + " OR " + s + " < 0 THEN 0 ELSE " +
         s + " END";
}

std::string charactersSql(const std::string &m, int otherwise) {
  const std::string n = m + " - " + std::to_string(kHeader);
  return "CASE WHEN " + m + " > " + std::to_string(kHeader) + " AND " + n + " < " +
         std::to_string(kMaxText) + " THEN " + n + " ELSE " + std::to_string(otherwise) + " END";
}

std::string timestampSql(const std::string &m, bool zone) {
  const int extra = zone ? kZoneText : 0;
  return "CASE WHEN " + m + " < 0 OR " + m + " > " + std::to_string(kDefaultFraction) +
         " THEN " + std::to_string(timestampText(-1, zone)) + " WHEN " + m + " = 0 THEN " +
         std::to_string(timestampText(0, zone)) + " ELSE " + m + " + " + std::to_string(20 + extra) +
         " END";
}

// field of mapping as SQL over the modifier m; empty for an unknown field.
std::string fieldSql(const Mapping &mapping, std::string_view field, const std::string &m) {
  const ColumnType fixed = describe(mapping, -1);
  const bool sizedByModifier = mapping.sizing != Sizing::Fixed;
  if (field == "DATA_TYPE")
    return std::to_string(fixed.sqlType);
  if (field == "TYPE_NAME")
    return std::string("'") + fixed.typeName + "'";
  if (field == "RADIX")
    return fixed.radix != 0 ? std::to_string(fixed.radix) : "NULL";
  if (field == "SCALE")
    return mapping.sizing == Sizing::Numeric ? numericScaleSql(m) : std::to_string(fixed.scale);
  if (field != "PRECISION" && field != "LENGTH")
    return {};
  if (!sizedByModifier)
    return std::to_string(field == "PRECISION" ? fixed.precision : fixed.length);
  switch (mapping.sizing) {
  case Sizing::Characters: return charactersSql(m, fixed.precision);
  case Sizing::Numeric:
    return field == "PRECISION" ? numericPrecisionSql(m) : "(" + numericPrecisionSql(m) + ") + 2";
  case Sizing::Timestamp:
  case Sizing::TimestampZone: return timestampSql(m, mapping.sizing == Sizing::TimestampZone);
  case Sizing::Fixed: break;
  }
  return {};
}

} // namespace

ColumnType postgresColumnType(unsigned typeOid, int typmod) {
  return describe(mappingOf(typeOid), typmod);
}

std::string postgresTypeFieldSql(std::string_view field, std::string_view typeOid,
                                 std::string_view typmod) {
  const std::string m(typmod);
  const std::string otherwise = fieldSql(kOtherType, field, m);
  if (otherwise.empty())
    return {};
  // Types that share a result share a branch.
  std::vector<std::pair<std::string, std::string>> branches; // result, OID list
  for (const Mapping &mapping : kMappings) {
    const std::string result = fieldSql(mapping, field, m);
    if (result == otherwise)
      continue;
    auto same = branches.begin();
    while (same != branches.end() && same->first != result)
      ++same;
    if (same == branches.end())
      branches.emplace_back(result, std::to_string(mapping.oid));
    else
      same->second += ", " + std::to_string(mapping.oid);
  }
  std::string sql = "(CASE";
  for (const auto &[result, oids] : branches)
    sql += " WHEN " + std::string(typeOid) + " IN (" + oids + ") THEN " + result;
  sql += " ELSE " + otherwise + " END)";
  if (field == "TYPE_NAME")
    sql += "::text";
  return sql;
}

} // namespace kelserver
