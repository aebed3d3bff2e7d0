// The library's texts as the window shows them: code page 936 to Qt's strings, and
// the recognised lines of several pictures as one text for the edit box.
//
// Thread safety: pure functions; safe on any thread.
// Neutral result: the empty string.
#ifndef SORVANEL_APP_SHOWN_TEXT_H_
#define SORVANEL_APP_SHOWN_TEXT_H_

#include <QString>
#include <vector>

#include "app/recognition_outcome.h"
#include "encoding/text.h"

namespace sorvanel {

// A 936 text of the library as a string.
[[nodiscard]] QString FromLibraryText(const Text& text);

// The lines of every picture that gave text, in order, one empty line between two
// pictures' lines; the box's lines are separated by LF alone. Empty when none gave
// text.
[[nodiscard]] QString ShownText(const std::vector<RecognitionOutcome>& outcomes);

}  // namespace sorvanel

#endif  // SORVANEL_APP_SHOWN_TEXT_H_
