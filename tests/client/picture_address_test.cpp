// How a picture file's name reaches the commands: by its 936 name when 936 holds it,
// by an open descriptor otherwise; either way the command reads the file's bytes.
#include "client/picture_address.h"

#include <gtest/gtest.h>

#include <string>

#include "client/picture_source.h"
#include "tests/client/gbk.h"
#include "tests/support/temporary_folder.h"

namespace sorvanel {
namespace {

using client_test::Gbk;

TEST(PictureAddressTest, EveryNameIsRead) {
  const test::TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  struct Case {
    const char* name;
    bool byName;  // handed over by its 936 name (else by descriptor)
  };
  const Case cases[] = {
      {"plain.png", true},   {"发票.png", true},    {"with space.png", true}, {"façade.png", false},
      {"Straße.png", false}, {"영수증.png", false}, {"shot 😀.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.name, std::string("bytes of ") + c.name);
    const PreparedPicture prepared = PictureFileAddress(path);
    ASSERT_TRUE(prepared.picture) << prepared.error;
    const std::string address = prepared.picture->address().str();
    if (c.byName) {
      EXPECT_EQ(address, Gbk(path).str());
    } else {
      EXPECT_EQ(address.rfind("/proc/self/fd/", 0), 0u) << address;
    }
    EXPECT_EQ(ReadWholeFile(prepared.picture->address()).bytes(),
              std::string("bytes of ") + c.name);
  }
}

TEST(PictureAddressTest, MissingFiles) {
  // A name that 936 holds is left to the command, which sends an empty picture; any
  // other cannot be opened here and says why.
  const PreparedPicture held = PictureFileAddress("/nonexistent/发票.png");
  ASSERT_TRUE(held.picture);
  EXPECT_EQ(ReadWholeFile(held.picture->address()).size(), 0u);
  const PreparedPicture other = PictureFileAddress("/nonexistent/영수증.png");
  EXPECT_FALSE(other.picture);
  EXPECT_EQ(other.error, "No such file or directory");
}

TEST(PictureAddressTest, TheDescriptorClosesWithTheAddress) {
  const test::TemporaryFolder folder;
  const std::string path = folder.Write("영수증.png", "bytes");
  std::string address;
  {
    PreparedPicture prepared = PictureFileAddress(path);
    ASSERT_TRUE(prepared.picture);
    PictureAddress moved = std::move(*prepared.picture);
    prepared.picture.reset();  // the moved-from object closes nothing
    address = moved.address().str();
    EXPECT_EQ(ReadWholeFile(moved.address()).bytes(), "bytes");
  }
  EXPECT_EQ(ReadWholeFile(Text(address)).size(), 0u);
}

}  // namespace
}  // namespace sorvanel
