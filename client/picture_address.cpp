#include "client/picture_address.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "encoding/codepage.h"

namespace sorvanel {

PictureAddress PictureAddress::ForDescriptor(int descriptor) {
  return PictureAddress(Text("/proc/self/fd/" + std::to_string(descriptor)), descriptor);
}

PictureAddress::~PictureAddress() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

PictureAddress::PictureAddress(PictureAddress&& other) noexcept
    : address_(std::move(other.address_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

PreparedPicture PictureFileAddress(const std::string& name) {
  const std::string gbk = ConvertCodePage(name, kUtf8CodePage, kGbkCodePage);
  if (ConvertCodePage(gbk, kGbkCodePage, kUtf8CodePage) == name) {
    return {PictureAddress(Text(gbk)), {}};
  }
  // A name that 936 cannot hold would reach the file system changed: the file is
  // opened here by its own name and handed over by its descriptor.
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return {std::nullopt, std::strerror(errno)};
  return {PictureAddress::ForDescriptor(descriptor), {}};
}

}  // namespace sorvanel
