// INTERNAL to server/: a recognised line's text, with the spaces between words that
// the recogniser left out put back from where its characters sit along the line.
//
// PP-OCRv4 often reads "Payment by bank transfer" as "Paymentbybanktransfer": its
// space class is rarely the best at a word gap. But each character is emitted at the
// time steps where it stands, and a time step is a fixed width of the scaled line, so a
// gap between two characters much wider than the line's usual character pitch is a
// space. Only between Latin letters, digits and their punctuation: Chinese is written
// without spaces.
//
// Pure function; safe on any thread.
#ifndef SORVANEL_SERVER_WORD_SPACES_H_
#define SORVANEL_SERVER_WORD_SPACES_H_

#include <string>

#include "server/text_recognizer.h"

namespace sorvanel::server {

// The reading's characters in order as UTF-8, with the recogniser's own spaces and
// the spaces found in the gaps. Neutral result: "" for a reading without characters.
std::string LineText(const LineReading& reading);

}  // namespace sorvanel::server

#endif  // SORVANEL_SERVER_WORD_SPACES_H_
