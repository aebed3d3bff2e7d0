// How a picture file reaches the recognition commands whatever its name, for every
// front end: the window and the command line read every file name the same way.
//
// The commands take a picture address in code page 936 (picture_source.h). A file
// whose name survives the way from the file system's UTF-8 to 936 and back is handed
// over by that name; any other (façade.png and Straße.png do survive, 영수증.png and
// names with most emoji do not) is opened here by its own name and handed over as the
// open descriptor's path, /proc/self/fd/N, which the commands read like any file. The
// commands' own rule for a path is unchanged.
//
// Thread safety: every routine may run on any thread; a PictureAddress belongs to one
// owner at a time.
// Neutral result: a reason text in place of the address when a file cannot be opened.
#ifndef SORVANEL_CLIENT_PICTURE_ADDRESS_H_
#define SORVANEL_CLIENT_PICTURE_ADDRESS_H_

#include <optional>
#include <string>

#include "encoding/text.h"

namespace sorvanel {

// A picture address for the commands, valid while the object lives: it closes the
// descriptor it holds, if any, when it goes.
class PictureAddress {
 public:
  explicit PictureAddress(Text address) : address_(std::move(address)) {}
  // The address of an open descriptor, which the object then owns.
  static PictureAddress ForDescriptor(int descriptor);
  ~PictureAddress();
  PictureAddress(PictureAddress&& other) noexcept;
  PictureAddress& operator=(PictureAddress&&) = delete;
  PictureAddress(const PictureAddress&) = delete;
  PictureAddress& operator=(const PictureAddress&) = delete;

  const Text& address() const { return address_; }

 private:
  PictureAddress(Text address, int descriptor)
      : address_(std::move(address)), descriptor_(descriptor) {}

  Text address_;
  int descriptor_ = -1;  // closed with the object; -1 for none
};

struct PreparedPicture {
  std::optional<PictureAddress> picture;
  std::string error;  // why there is none: the system's reason, e.g. "Permission denied"
};

// The address of the file `name` (UTF-8, as the file system spells it), as described
// at the top. A name that 936 holds is not opened here: the command reads it, and a
// file that cannot be read then goes out as an empty picture, as it always has.
[[nodiscard]] PreparedPicture PictureFileAddress(const std::string& name);

}  // namespace sorvanel

#endif  // SORVANEL_CLIENT_PICTURE_ADDRESS_H_
