/*
 * Converts GUIDs to and from their braced text form, with a strict parser that takes no missing
 * braces, spaces or shortened groups.
 */
#include "platform/automation/guid_string.h"

#include <cstdio>

namespace zk3x::automation {

// The text is 38 characters, so with its terminating null it fits the 40-byte buffer.
std::string GuidToString(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    std::uint8_t bytes[16];
    std::size_t n = 0;
    int pending = -1;
    // Runs over indexes 1 to 36, inside the braces. Less the four dashes that leaves 32 digits,
    // which fill exactly 16 bytes.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-')
                return std::nullopt;
            continue;
        }
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // The first digit of a pair is held as the high half: 'C' then '5' gives 12 << 4 | 5 =
        // 0xC5.
        if (pending < 0) {
            pending = digit;
        } else {
            bytes[n++] = static_cast<std::uint8_t>(pending << 4 | digit);
            pending = -1;
        }
    }
    if (n != 16)
        return std::nullopt;
    GUID g{};
    // The text has the most significant byte first, so shifts build the numbers independently of
    // the host's byte order.
    g.Data1 =
        static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

} // namespace zk3x::automation
