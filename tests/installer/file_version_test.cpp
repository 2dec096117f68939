// The ordering of file versions: the more significant half first, each half
// unsigned, product versions ignored.
#include "file_version.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
  DWORD aMS, aLS, bMS, bLS;
  char expected;
};

VS_FIXEDFILEINFO fileVersion(DWORD ms, DWORD ls, DWORD productVersion) {
  VS_FIXEDFILEINFO info{};
  info.dwFileVersionMS = ms;
  info.dwFileVersionLS = ls;
  info.dwProductVersionMS = productVersion;
  info.dwProductVersionLS = productVersion;
  return info;
}

TEST(CompareFileVersions, OrdersByMostSignificantHalfThenLeastUnsigned) {
  const VersionCase cases[] = {
      {0x00010002, 3, 0x00010002, 3, '='},
      {0x00010002, 3, 0x00010002, 4, '<'},
      {0x00010002, 4, 0x00010002, 3, '>'},
      {0x00010003, 0, 0x00010002, 0xFFFFFFFF, '>'},
      {0x00010002, 0xFFFFFFFF, 0x00010003, 0, '<'},
      {0x00010002, 0x80000000, 0x00010002, 0x7FFFFFFF, '>'},
      {0x00010002, 0x7FFFFFFF, 0x00010002, 0x80000000, '<'},
      {0x80000000, 0, 0x7FFFFFFF, 0xFFFFFFFF, '>'},
      {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0, '<'},
  };
  for (const VersionCase &c : cases) {
    // Product versions that would order the other way catch a mixed-up field.
    const VS_FIXEDFILEINFO a = fileVersion(c.aMS, c.aLS, c.expected == '<' ? 0xFFFFFFFF : 0);
    const VS_FIXEDFILEINFO b = fileVersion(c.bMS, c.bLS, c.expected == '<' ? 0 : 0xFFFFFFFF);
    EXPECT_EQ(kelsetup::compareFileVersions(a, b), c.expected)
        << std::hex << c.aMS << "." << c.aLS << " against " << c.bMS << "." << c.bLS;
  }
}

} // namespace
