#pragma once
// std::to_chars and std::from_chars for floating point, which the browser build's C++ library
// (libc++ 13) does not have. The desktop calls the standard library's; the browser's stand-ins
// give the same shortest round-trip text for the numbers the game writes.

#include <charconv>

#ifdef __EMSCRIPTEN__
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace jw {

#ifndef __EMSCRIPTEN__
template <class F> std::to_chars_result floatToChars(char* first, char* last, F v) {
    return std::to_chars(first, last, v);
}
inline std::from_chars_result floatFromChars(const char* first, const char* last, float& v) {
    return std::from_chars(first, last, v);
}
#else
// The fewest significant digits that read back as the same value.
template <class F> std::to_chars_result floatToChars(char* first, char* last, F v) {
    char buf[40];
    int n = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
        if (F(std::strtod(buf, nullptr)) == v) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, size_t(n));
    return {first + n, std::errc()};
}
// Plain decimal text only, as std::from_chars takes it (no leading space, '+', hex or "inf"
// spellings beyond what strtof itself would make of the same digits).
inline std::from_chars_result floatFromChars(const char* first, const char* last, float& v) {
    if (first == last || *first == '+' || *first == ' ') return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const float f = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - text.c_str()), std::errc::result_out_of_range};
    v = f;
    return {first + (end - text.c_str()), std::errc()};
}
#endif

} // namespace jw
