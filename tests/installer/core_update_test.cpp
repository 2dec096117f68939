// The update probe: an installed file against its carried copy, with real
// files whose version information the build chose. The probe file is not
// named odbc32.dll here: Wine answers version queries on any file of that
// name with the version of its own library.
#include "core_update.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelsetup::test::directory;
using kelsetup::test::placeStandIn;
using kelsetup::test::TempDirectory;

constexpr char kProbe[] = "kelprobe.dll";

struct ProbeCase {
  const char *carried;   // stand-in placed as the carried copy, or null
  const char *installed; // stand-in placed as the installed file, or null
  bool update;
};

TEST(NeedsCoreUpdate, UpdatesExactlyWhenTheInstalledVersionIsLowerOrUnreadable) {
  const ProbeCase cases[] = {
      {"v1_2_3_4.dll", "v1_2_3_4.dll", false},
      {"v1_2_3_4.dll", "v1_2_3_3.dll", true},
      {"v1_2_3_3.dll", "v1_2_3_4.dll", false},
      {"v1_2_3_4.dll", "v1_3_0_0.dll", false},
      {"v1_3_0_0.dll", "v1_2_3_4.dll", true},
      {"v1_2_32768_0.dll", "v1_2_32767_65535.dll", true},
      {"v1_2_32767_65535.dll", "v1_2_32768_0.dll", false},
      // Version information past 1024 bytes is read cut short.
      {"v1_2_3_4.dll", "v1_2_3_3_long.dll", true},
      {"v1_2_3_3_long.dll", "v1_2_3_4.dll", false},
      {"v1_2_3_4.dll", nullptr, true},
      {nullptr, "v1_2_3_4.dll", true},
      {"no_version.dll", "v1_2_3_4.dll", true},
      {"v1_2_3_4.dll", "no_version.dll", true},
      {"no_root_block.dll", "v1_2_3_4.dll", true},
      {"v1_2_3_4.dll", "no_root_block.dll", true},
  };
  for (const ProbeCase &c : cases) {
    const std::string label = std::string(c.carried ? c.carried : "none") + " carried, " +
                              (c.installed ? c.installed : "none") + " installed";
    const TempDirectory source, target;
    ASSERT_FALSE(source.path().empty());
    ASSERT_FALSE(target.path().empty());
    if (c.carried) {
      ASSERT_TRUE(placeStandIn(c.carried, source, "kelprobe.dl_")) << label;
    }
    if (c.installed) {
      ASSERT_TRUE(placeStandIn(c.installed, target, kProbe)) << label;
    }

    kelsetup::SetupPaths paths{directory(source.path()), directory(target.path())};
    EXPECT_EQ(kelsetup::needsCoreUpdate(paths, kProbe), c.update) << label;
    EXPECT_EQ(std::string(paths.source.text), source.file("kelprobe.dl_")) << label;
    EXPECT_EQ(std::string(paths.target.text), target.file(kProbe)) << label;
  }
}

TEST(NeedsCoreUpdate, ANameThatDoesNotFitCountsAsUnreadable) {
  const TempDirectory source;
  ASSERT_TRUE(placeStandIn("v1_2_3_4.dll", source, "kelprobe.dl_"));
  const std::string longDirectory = "C:\\" + std::string(250, 'd') + "\\";
  kelsetup::SetupPaths paths{directory(source.path()), directory(longDirectory)};
  EXPECT_TRUE(kelsetup::needsCoreUpdate(paths, kProbe));
  EXPECT_EQ(std::string(paths.target.text), longDirectory);
  EXPECT_EQ(std::string(paths.source.text), source.path());
}

} // namespace
