/*
 * Tests the texts for system error codes, both in a buffer that the call allocates and in one that
 * the caller brings. The list of codes is read at run time from the header that declares them, and
 * each is looked up through SystemText, which copies the text and frees the buffer. Unknown codes
 * and buffers that are too short must fail with their own error and a length of 0.
 */
#include "platform/base/last_error.h"
#include "platform/base/system_message.h"
#include "platform/base/win_errors.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// With ALLOCATE_BUFFER the call writes a pointer through its buffer argument, which is why the
// address of an LPSTR is cast to LPSTR below. IGNORE_INSERTS leaves placeholders as they are, so
// no arguments are passed.
constexpr DWORD kLogFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
const DWORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// The log's way of asking: the system allocates, the caller frees.
std::string SystemText(DWORD code, DWORD& length) {
    LPSTR text = nullptr;
    length = FormatMessageA(kLogFlags, nullptr, code, kNeutral, reinterpret_cast<LPSTR>(&text), 0,
                            nullptr);
    std::string copy = text != nullptr ? text : "";
    // LocalFree returns null on success. The text was copied first because it is gone after this.
    EXPECT_EQ(LocalFree(text), nullptr);
    return copy;
}

// Every code that win_errors.h declares, read from the header itself so that
// a code added there without a text shows up here.
std::vector<std::pair<std::string, DWORD>> DeclaredCodes() {
    // Goes from this source file up to the folder above tests, so the source tree must be in place
    // when the test runs.
    std::ifstream header(std::filesystem::path(__FILE__).parent_path().parent_path() /
                         "win_errors.h");
    std::vector<std::pair<std::string, DWORD>> codes;
    // Matches only decimal values written in just this form; a code declared another way is passed
    // over silently.
    const std::regex declaration(R"(constexpr DWORD (\w+) = (\d+);)");
    for (std::string line; std::getline(header, line);) {
        std::smatch match;
        if (std::regex_search(line, match, declaration))
            codes.emplace_back(match[1], static_cast<DWORD>(std::stoul(match[2])));
    }
    return codes;
}

TEST(SystemMessage, EveryDeclaredCodeHasATextEndingInCrLf) {
    const auto codes = DeclaredCodes();
    // Without this, an unreadable header would give an empty list and the loop would pass without
    // checking anything.
    ASSERT_GT(codes.size(), 50u) << "win_errors.h not found";
    for (const auto& [name, code] : codes) {
        DWORD length = 0;
        const std::string text = SystemText(code, length);
        ASSERT_GT(text.size(), 3u) << name;
        EXPECT_EQ(length, text.size()) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
        // The first line break is also the last, so each text is a single line.
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << name;
    }
    DWORD length = 0;
    EXPECT_EQ(SystemText(ERROR_SUCCESS, length), "The operation completed successfully.\r\n");
    EXPECT_EQ(SystemText(ERROR_ALREADY_EXISTS, length),
              "Cannot create a file when that file already exists.\r\n");
}

TEST(SystemMessage, UnknownCodeFails) {
    for (DWORD code : {0xE0000001u, 4u * 1000u * 1000u, 100000u}) {
        // Null beforehand, so the check below shows that a failed call leaves nothing to free.
        LPSTR text = nullptr;
        EXPECT_EQ(FormatMessageA(kLogFlags, nullptr, code, kNeutral, reinterpret_cast<LPSTR>(&text),
                                 0, nullptr),
                  0u);
        EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
        EXPECT_EQ(text, nullptr);
    }
}

TEST(SystemMessage, CallerBufferMustHoldTextAndTerminator) {
    const std::string expected = "Access is denied.\r\n";
    // 19 characters and the terminator make 20, the smallest buffer that works. The second call
    // offers 19 and gets 0, not a shortened text.
    std::vector<char> buffer(expected.size() + 1, 'x');
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer.data(),
                             static_cast<DWORD>(buffer.size()), nullptr),
              expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer.data(),
                             static_cast<DWORD>(expected.size()), nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    wchar_t wide[64];
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_ACCESS_DENIED, 0, wide, 64, nullptr),
              expected.size());
    EXPECT_EQ(std::wstring(wide), L"Access is denied.\r\n");
}

} // namespace
