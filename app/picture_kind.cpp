#include "app/picture_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sorvanel {
namespace {

bool StartsWith(std::string_view head, std::string_view magic) {
  return head.substr(0, magic.size()) == magic;
}

// BMP: "BM", the file size, two reserved words that are zero, the pixels' offset, then
// the size of the second header, one of the sizes its versions have. "BM" alone also
// starts plain texts ("BMW ..."), hence the rest.
bool IsBmpHeader(std::string_view head) {
  if (head.size() < 18 || head.substr(0, 2) != "BM") return false;
  const auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at + 4; i > at; --i)
      value = value << 8 | static_cast<unsigned char>(head[i - 1]);
    return value;
  };
  static constexpr std::array<std::uint32_t, 7> kInfoSizes = {12, 40, 52, 56, 64, 108, 124};
  return word(6) == 0 &&
         std::find(kInfoSizes.begin(), kInfoSizes.end(), word(14)) != kInfoSizes.end();
}

}  // namespace

bool IsPictureHeader(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "\x89PNG\r\n\x1a\n"sv)) return true;
  if (StartsWith(head, "\xFF\xD8\xFF"sv)) return true;
  if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return true;
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv)) return true;
  if (IsBmpHeader(head)) return true;
  return StartsWith(head, "RIFF"sv) && head.size() >= 12 && head.substr(8, 4) == "WEBP"sv;
}

FileCheck CheckFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK keeps a pipe without a writer from holding the call; only a regular
  // file is read.
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    struct stat info {};
    // A folder that may not be read is still a folder (it then gives no picture).
    if (::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
      return {FileKind::kFolder, {}};
    return {FileKind::kUnreadable, QString::fromLocal8Bit(std::strerror(errno))};
  }
  struct stat info {};
  FileCheck check{FileKind::kNotPicture, {}};
  if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    check.kind = FileKind::kFolder;
  } else if (S_ISREG(info.st_mode)) {
    std::array<char, kPictureHeaderSize> head{};
    const ssize_t got = ::read(descriptor, head.data(), head.size());
    if (got > 0 && IsPictureHeader(std::string_view(head.data(), static_cast<std::size_t>(got))))
      check.kind = FileKind::kPicture;
  }
  ::close(descriptor);
  return check;
}

}  // namespace sorvanel
