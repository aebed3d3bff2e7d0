// What a list of dropped paths gives to recognise, and the order of names in a folder.
#include "app/picture_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temporary_folder.h"

namespace sorvanel {
namespace {

// Files holding only these bytes are expected to count as pictures, so the signature alone is
// enough for the check.
constexpr char kPng[] = "\x89PNG\r\n\x1a\n";

// Reversing each list before sorting makes the sort actually reorder names, so a comparator that
// left its input untouched would fail. The cases cover digits compared by value (2 < 10 < 100),
// letter case ignored at first, "scan 9" before "scan 09b", several digit runs in one name,
// Chinese names and a shorter prefix first.
TEST(PictureListTest, NameOrder) {
  // Each list is in the order a file manager shows it.
  const QStringList lists[] = {
      {"page2.png", "page10.png", "page100.png"},    {"a.png", "B.png", "c.png"},
      {"scan 9.png", "scan 09b.png", "scan 10.png"}, {"x1y2.png", "x1y10.png", "x2.png"},
      {"发票1.png", "发票2.png", "发票11.png"},      {"img.png", "img1.png"},
  };
  for (const QStringList& list : lists) {
    QStringList shuffled = list;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), NameOrderLess);
    EXPECT_EQ(shuffled, list) << list.join(' ').toStdString();
  }
  // Names that differ in case alone still have an order, one way only.
  EXPECT_NE(NameOrderLess("A.png", "a.png"), NameOrderLess("a.png", "A.png"));
  // std::sort needs a strict ordering: a name must never be less than itself, and two names
  // differing only in case must compare one way.
  EXPECT_FALSE(NameOrderLess("a.png", "a.png"));
}

TEST(PictureListTest, FilesAndFolders) {
  const test::TemporaryFolder folder;
  const auto write = [&](const char* name, const std::string& bytes) {
    return QString::fromStdString(folder.Write(name, bytes));
  };
  const QString one = write("one.png", kPng);
  const QString notes = write("notes.txt", "words");
  // b10 is written before b9, so the expected b9-first order comes from NameOrderLess and not from
  // the order of creation.
  write("scans/b10.png", kPng);
  write("scans/b9.png", kPng);
  write("scans/readme.txt", "words");
  // deep.png is missing from the expected list: a dropped folder is read one level deep only.
  write("scans/inner/deep.png", kPng);
  write("nothing/readme.txt", "words");
  const QString base = QString::fromStdString(folder.path());
  // The results keep the order of the dropped paths, with a folder's pictures in its place. A
  // dropped text file is reported as kNotPicture, but scans/readme.txt is left out silently. A
  // folder without pictures gives one kEmptyFolder entry.
  const std::vector<ListedFile> listed =
      ListPictures({notes, base + "/scans", one, base + "/nothing", base + "/missing.png"});
  using Kind = ListedFile::Kind;
  const std::vector<std::pair<QString, Kind>> expected = {
      {notes, Kind::kNotPicture},
      {base + "/scans/b9.png", Kind::kPicture},
      {base + "/scans/b10.png", Kind::kPicture},
      {one, Kind::kPicture},
      {base + "/nothing", Kind::kEmptyFolder},
      {base + "/missing.png", Kind::kUnreadable},
  };
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listed[i].path, expected[i].first) << i;
    EXPECT_EQ(listed[i].kind, expected[i].second) << i;
  }
  // Only the missing path is checked for a reason, taken from the failed access.
  EXPECT_EQ(listed.back().reason, QString("No such file or directory"));

  // True as soon as any path is a picture or a folder, even an empty folder. A text file with a
  // missing path, or no paths at all, gives false.
  EXPECT_TRUE(HoldsPictureOrFolder({notes, one}));
  EXPECT_TRUE(HoldsPictureOrFolder({notes, base + "/nothing"}));  // a folder is taken
  EXPECT_FALSE(HoldsPictureOrFolder({notes, base + "/missing.png"}));
  EXPECT_FALSE(HoldsPictureOrFolder({}));
}

}  // namespace
}  // namespace sorvanel
