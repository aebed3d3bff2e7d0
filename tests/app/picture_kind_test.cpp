// Which files the window takes for pictures: first bytes of every format the service
// reads against texts that begin alike, and what a path names on disk.
#include "app/picture_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temporary_folder.h"

namespace sorvanel {
namespace {

using namespace std::string_literals;

// The cases pair a head of each accepted format with near misses that begin with the same bytes: a
// BMP cut short, a text opening with "BM", a RIFF holding WAVE rather than WEBP, and a PNG
// signature cut off. A correct check must therefore look past the first two or four bytes, and it
// must return false for an empty head.
TEST(PictureKindTest, FirstBytes) {
  struct Case {
    const char* name;
    std::string head;
    bool picture;
  };
  // The s suffix builds a std::string that keeps its embedded zero bytes. A plain char literal
  // would end at the first zero and silently shorten the header.
  const std::string bmp = "BM\x36\x00\x0c\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00"s;
  const Case cases[] = {
      {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, true},
      {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, true},
      {"GIF87a", "GIF87a\x01\0"s, true},
      {"GIF89a", "GIF89a\x01\0"s, true},
      {"TIFF, little-endian", "II*\0\x08\0\0\0"s, true},
      {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, true},
      {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, true},
      {"BMP", bmp, true},
      {"BMP, cut short before its second header", bmp.substr(0, 14), false},
      {"a text that starts like a BMP", "BMW 320i, 2019 model\n", false},
      {"RIFF of a sound", "RIFF\x24\0\0\0WAVEfmt "s, false},
      {"a PNG signature cut short", "\x89PNG\r\n"s, false},
      {"PDF", "%PDF-1.7\n", false},
      {"plain text", "just words\n", false},
      {"nothing", "", false},
  };
  // Each failure is tagged with its case name, so one wrong format does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(IsPictureHeader(c.head), c.picture) << c.name;
}

// The kind comes from the contents and from the type of the entry on disk, never from the
// extension, since every file here ends in .png.
TEST(PictureKindTest, WhatAPathNames) {
  const test::TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // The name holds a space and a non-ASCII character, so the path must survive the conversions
  // between std::string and QString.
  const QString picture =
      QString::fromStdString(folder.Write("shot 😀.png", "\x89PNG\r\n\x1a\nrest"));
  const QString text = QString::fromStdString(folder.Write("picture.png", "a text named .png"));
  const QString empty = QString::fromStdString(folder.Write("empty.png", ""));
  const QString pipe = QString::fromStdString(folder.path() + "/pipe.png");
  // Opening a named pipe for reading waits until a writer appears, so this entry also checks that
  // CheckFile returns without reading it that way.
  ASSERT_EQ(::mkfifo(pipe.toStdString().c_str(), 0600), 0);
  const QString missing = QString::fromStdString(folder.path() + "/missing.png");
  EXPECT_EQ(CheckFile(picture).kind, FileKind::kPicture);
  EXPECT_EQ(CheckFile(text).kind, FileKind::kNotPicture);  // the name does not count
  EXPECT_EQ(CheckFile(empty).kind, FileKind::kNotPicture);
  EXPECT_EQ(CheckFile(pipe).kind, FileKind::kNotPicture);  // and the call does not block
  EXPECT_EQ(CheckFile(QString::fromStdString(folder.path())).kind, FileKind::kFolder);
  const FileCheck gone = CheckFile(missing);
  EXPECT_EQ(gone.kind, FileKind::kUnreadable);
  // The reason carries the system's message for the failed access, not a message of its own.
  EXPECT_EQ(gone.reason, QString("No such file or directory"));
}

}  // namespace
}  // namespace sorvanel
