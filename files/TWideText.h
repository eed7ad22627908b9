// TWideText: UTF-8 text to and from the UTF-16 of the Windows interfaces.
#pragma once

#include <string>

namespace gridsnip::detail {

// Windows names files in UTF-16; the library and the command carry names as
// UTF-8, so that a name shows in a message as it was given. Windows only.
namespace TWideText {

// The UTF-16 form of `utf8`; false when `utf8` is not valid UTF-8 (or
// holds a zero byte), which names no file.
bool FromUtf8(const std::string& utf8, std::wstring& wide);
// The UTF-8 form of `wide`; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::wstring& wide);

}  // namespace TWideText

}  // namespace gridsnip::detail
