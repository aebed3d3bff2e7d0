/*
 * Turns the paths of a drop, a paste or the command line into an ordered list of what to recognise
 * and what to name as skipped. ListPictures checks each path with CheckFile and expands a folder
 * into its readable files, which are sorted with NameOrderLess and then filtered by CheckFile.
 * NameOrderLess walks both names side by side, comparing runs of digits by value and other
 * characters case-folded.
 */
#include "app/picture_list.h"

#include <QDir>
#include <algorithm>

namespace sorvanel {
namespace {

// The length of the run of digits at `at`.
qsizetype DigitsAt(const QString& s, qsizetype at) {
  // Gives 0 at the end of the string or at a non-digit; NameOrderLess reads 0 as "no number here".
  qsizetype end = at;
  while (end < s.size() && s[end].isDigit()) ++end;
  return end - at;
}

// -1, 0 or 1 as a run of digits is less than, as much as or more than another, by
// value (leading zeros aside).
int CompareNumbers(QStringView a, QStringView b) {
  while (a.size() > 1 && a.front() == u'0') a = a.mid(1);
  while (b.size() > 1 && b.front() == u'0') b = b.mid(1);
  // Once leading zeros are stripped (the last zero is kept, so "000" becomes "0"), the longer run
  // is the larger. Example: "0012" against "9" becomes "12" against "9", lengths 2 and 1, so the
  // result is 1. Runs of equal length then compare digit by digit, which matches their value.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

bool NameOrderLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const qsizetype digitsA = DigitsAt(a, i), digitsB = DigitsAt(b, j);
    // For "page2" against "page10", the letters match up to index 4; then the runs "2" and "10"
    // have lengths 1 and 2, so page2 comes first. Runs of equal value ("07" and "7") advance each
    // index by its own length, so i and j can differ.
    if (digitsA > 0 && digitsB > 0) {
      if (const int order =
              CompareNumbers(QStringView(a).mid(i, digitsA), QStringView(b).mid(j, digitsB)))
        return order < 0;
      i += digitsA;
      j += digitsB;
      continue;
    }
    // Reached when at least one side is not a digit; a digit then compares with a letter as a
    // plain character.
    const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // One name ran out first: the shorter remainder comes first, so "page" sorts before "page1".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Compares UTF-16 code units, so "A.png" precedes "a.png" and "page07" precedes "page7".
  return a < b;  // names that differ in case or leading zeros alone: a fixed order
}

namespace {

// The pictures directly in `folder`, in name order.
QStringList PicturesIn(const QString& folder) {
  // QDir::Files leaves out subfolders, so they are not descended; QDir::Readable leaves out
  // unreadable files instead of listing them as unreadable. The sort follows, hence NoSort.
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
  std::sort(names.begin(), names.end(), NameOrderLess);
  QStringList pictures;
  for (const QString& name : names) {
    const QString path = QDir(folder).filePath(name);
    // Files in a folder that are not pictures are dropped silently, unlike paths that were named
    // directly.
    if (CheckFile(path).kind == FileKind::kPicture) pictures.append(path);
  }
  return pictures;
}

}  // namespace

std::vector<ListedFile> ListPictures(const QStringList& paths) {
  std::vector<ListedFile> listed;
  for (const QString& path : paths) {
    const FileCheck check = CheckFile(path);
    switch (check.kind) {
      case FileKind::kPicture:
        listed.push_back({path, ListedFile::Kind::kPicture, {}});
        break;
      case FileKind::kNotPicture:
        listed.push_back({path, ListedFile::Kind::kNotPicture, {}});
        break;
      case FileKind::kUnreadable:
        listed.push_back({path, ListedFile::Kind::kUnreadable, check.reason});
        break;
      case FileKind::kFolder: {
        const QStringList pictures = PicturesIn(path);
        // A folder with no picture gets one entry under its own path, so that the window can name
        // it.
        if (pictures.isEmpty()) listed.push_back({path, ListedFile::Kind::kEmptyFolder, {}});
        for (const QString& picture : pictures)
          listed.push_back({picture, ListedFile::Kind::kPicture, {}});
        break;
      }
    }
  }
  return listed;
}

bool HoldsPictureOrFolder(const QStringList& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const QString& path) {
    const FileKind kind = CheckFile(path).kind;
    return kind == FileKind::kPicture || kind == FileKind::kFolder;
  });
}

}  // namespace sorvanel
