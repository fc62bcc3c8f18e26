// The C library's file and formatting functions with the meaning Windows
// gives them, for code written against Windows.
//
// _wfopen takes a Windows-style path (windows_path.h) and opens text mode
// unless the mode says "b": a line feed written becomes CR LF in the file,
// and CR LF read becomes a line feed (a lone CR stays). The FILE is an
// ordinary one: the standard wide and narrow stream functions and fclose work
// on it. A text stream for reading holds the file as it was when opened and
// can seek; one for writing or appending can't seek, and what it wrote is in
// the file once it is closed and the next _wfopen of that path (or the end
// of the process) has waited for it. The update modes ("r+", "w+", "a+")
// are not translated.
//
// The formatting functions read a format the way wide Windows functions do:
// %s and %c take a wide string and character, %S and %C (and %hs, %hc)
// narrow (UTF-8) ones, %ls, %lc, %ws, %wc wide ones; %I64d is 64 bits, %Id the size
// of a pointer. The C library's own wide functions (swprintf, fwprintf,
// swscanf) read %s as a narrow string instead, so these have names of their
// own; glibc's are untouched. Numbers are read and written the same in every
// locale (the decimal point is always '.').
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Null with errno set when the file can't be opened or the mode is not one of
// r, w, a (each with an optional + and t or b). Encoded modes (", ccs=") are
// not offered: EINVAL.
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

// The characters written without the NUL; when the text does not fit in
// `count` characters (NUL included), -1 and an empty buffer.
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args);
// The characters the text would have, without the NUL.
int _scwprintf(const wchar_t* format, ...);
int _vscwprintf(const wchar_t* format, va_list args);
// Written through the stream's wide conversion; the characters written, or
// a negative number on error.
int fwprintf_s(FILE* stream, const wchar_t* format, ...);
int vfwprintf_s(FILE* stream, const wchar_t* format, va_list args);
int wprintf_s(const wchar_t* format, ...);

// Reading: %s, %c and %[...] store wide characters and take the buffer's
// capacity in characters (an unsigned int) as the argument after the buffer;
// a string that does not fit fails the conversion. %d %i %u %o %x %n with the
// sizes hh h l ll I64 j z t, %e %f %g %a with l (double) and L, '*' and
// widths as usual. Returns the fields stored, or EOF when the input ended
// before the first conversion.
int swscanf_s(const wchar_t* input, const wchar_t* format, ...);
int vswscanf_s(const wchar_t* input, const wchar_t* format, va_list args);
int fwscanf_s(FILE* stream, const wchar_t* format, ...);
int vfwscanf_s(FILE* stream, const wchar_t* format, va_list args);

namespace zk3x::base {

// A Windows wide printf format rewritten for the C library's wide printf.
std::wstring ToCLibraryPrintfFormat(std::wstring_view format);
// The same formatting into a string of any length.
std::wstring FormatWide(const wchar_t* format, va_list args);

} // namespace zk3x::base
