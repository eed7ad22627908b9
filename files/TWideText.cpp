// TWideText: UTF-8 text to and from the UTF-16 of the Windows interfaces.
#include "files/TWideText.h"

#include <windows.h>

namespace gridsnip::detail {

// On the early returns `wide` is left empty; only a failed second conversion can leave it resized.
bool TWideText::FromUtf8(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) {
        return true;
    }
    // A zero byte names no file, and the Windows call counts bytes in an int, so longer input is
    // refused before the cast.
    if (utf8.find('\0') != std::string::npos || utf8.size() > 0x7fffffff) {
        return false;
    }
    const int size = static_cast<int>(utf8.size());
    // A null buffer of size 0 asks only for the needed length; with MB_ERR_INVALID_CHARS, bad
    // UTF-8 gives 0, which is refused below.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                               length) == length;
}

std::string TWideText::ToUtf8(const std::wstring& wide) {
    // An empty or overlong input and a failed sizing call all give an empty string.
    if (wide.empty() || wide.size() > 0x7fffffff) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace gridsnip::detail
