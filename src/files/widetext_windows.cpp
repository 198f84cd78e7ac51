// UTF-8 and UTF-16 through the system's own conversion.
#include "files/widetext_windows.h"

#include <windows.h>

// Each direction converts in two calls: the first, given no buffer, returns the length, and the
// second fills a string of that size.
std::wstring widetext(const std::string& text) {
    // The system call rejects a length of zero, so empty text returns before it.
    if (text.empty())
        return {};
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string utf8text(const std::wstring& text) {
    if (text.empty())
        return {};
    // With the source length given, size counts no terminating null: a lone U+00E9 yields 2.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}
