#include "SornaZ12Cpl/SceneFile.h"

#include "platform/base/wide_string.h"
#include "platform/base/windows_path.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace scene {

namespace {

constexpr std::wstring_view kBegin = L"Begin settings";
constexpr std::wstring_view kEnd = L"End settings";
constexpr std::int32_t kLowestLevel = -100;
constexpr std::int32_t kHighestLevel = 0;

void AppendNumbers(std::wstring& out, std::initializer_list<std::int64_t> numbers) {
    for (const std::int64_t n : numbers) {
        out += std::to_wstring(n);
        out += L' ';
    }
}

// Hands out the text's lines as a C library line read with a buffer of
// kLinePiece + 1 would: at most kLinePiece characters each, the line break
// kept on the piece that ends the line.
class LineReader {
public:
    explicit LineReader(std::wstring_view text) : m_text(text) {}

    std::optional<std::wstring_view> Next() {
        if (m_pos >= m_text.size())
            return std::nullopt;
        const std::size_t limit = std::min(m_text.size(), m_pos + kLinePiece);
        std::size_t end = m_pos;
        while (end < limit && m_text[end] != L'\n')
            ++end;
        if (end < limit)
            ++end; // the line feed belongs to the line
        const std::wstring_view piece = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        return piece;
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }

private:
    std::wstring_view m_text;
    std::size_t m_pos = 0;
};

// The line's numbers separated by blanks and tabs; nullopt when it holds
// fewer than `count` or one of the first `count` is not a decimal number.
std::optional<std::vector<std::int32_t>> Numbers(std::wstring_view line, std::size_t count) {
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
        line.remove_suffix(1);
    std::vector<std::int32_t> numbers;
    std::size_t pos = 0;
    while (numbers.size() < count) {
        while (pos < line.size() && (line[pos] == L' ' || line[pos] == L'\t'))
            ++pos;
        if (pos >= line.size())
            return std::nullopt;
        std::size_t end = pos;
        while (end < line.size() && line[end] != L' ' && line[end] != L'\t')
            ++end;
        std::wstring_view token = line.substr(pos, end - pos);
        pos = end;
        bool negative = false;
        if (token.front() == L'+' || token.front() == L'-') {
            negative = token.front() == L'-';
            token.remove_prefix(1);
        }
        if (token.empty() || token.size() > 10)
            return std::nullopt;
        std::int64_t value = 0;
        for (const wchar_t c : token) {
            if (c < L'0' || c > L'9')
                return std::nullopt;
            value = value * 10 + (c - L'0');
        }
        if (negative)
            value = -value;
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        numbers.push_back(static_cast<std::int32_t>(value));
    }
    return numbers;
}

bool StartsWith(std::wstring_view line, std::wstring_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

std::optional<std::vector<std::int32_t>> NextNumbers(LineReader& lines, std::size_t count) {
    const std::optional<std::wstring_view> line = lines.Next();
    if (!line)
        return std::nullopt;
    return Numbers(*line, count);
}

std::uint32_t AllowedSources(std::size_t destination) {
    return destination == OutputId::DigitalOut ? SourceCode::NonAudio : SourceCode::DigitalMixer;
}

} // namespace

std::wstring FormatScene(const PanelSettings& s) {
    std::wstring out = L"Begin settings: ";
    out += kTag;
    out += L"\r\n";
    for (std::uint32_t line = 0; line < LineId::Count; ++line)
        AppendNumbers(out, {s.levels[line], s.mutes[line]});
    out += L"\r\n";
    // Routing codes are written as the signed numbers the reader takes.
    for (const std::uint32_t source : s.routing)
        AppendNumbers(out, {static_cast<std::int32_t>(source)});
    out += L"\r\n";
    out += std::to_wstring(s.spare) + L' ' + std::to_wstring(s.analogMono) + L"\r\n";
    out += std::to_wstring(s.clockSource) + L' ' +
           std::to_wstring(static_cast<std::int32_t>(s.sampleRate)) + L"\r\n";
    out += L"End settings: ";
    out += kTag;
    out += L"\r\n";
    return out;
}

void WriteScene(std::ostream& out, const PanelSettings& settings) {
    out << zk3x::base::ToUtf8(FormatScene(settings));
}

bool ParseScene(std::wstring_view text, PanelSettings& s) {
    LineReader lines(text);
    for (;;) {
        const std::optional<std::wstring_view> line = lines.Next();
        if (!line)
            return false;
        if (StartsWith(*line, kBegin))
            break;
    }
    for (;;) {
        const std::optional<std::wstring_view> first = lines.Next();
        if (!first || StartsWith(*first, kEnd))
            return true;
        const auto lineValues = Numbers(*first, 2 * LineId::Count);
        if (!lineValues)
            return true;
        for (std::uint32_t line = 0; line < LineId::Count; ++line) {
            s.levels[line] = (*lineValues)[2 * line];
            s.mutes[line] = (*lineValues)[2 * line + 1];
        }
        const auto routing = NextNumbers(lines, OutputId::Count);
        if (!routing)
            return true;
        for (std::size_t d = 0; d < OutputId::Count; ++d)
            s.routing[d] = static_cast<std::uint32_t>((*routing)[d]);
        const auto mono = NextNumbers(lines, 2);
        if (!mono)
            return true;
        s.spare = (*mono)[0];
        s.analogMono = (*mono)[1];
        const auto clock = NextNumbers(lines, 2);
        if (!clock)
            return true;
        s.clockSource = (*clock)[0];
        s.sampleRate = static_cast<std::uint32_t>((*clock)[1]);
        const std::optional<std::wstring_view> after = lines.Next();
        if (!after || StartsWith(*after, kEnd) || lines.AtEnd())
            return true;
    }
}

bool ReadScene(std::istream& in, PanelSettings& settings) {
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseScene(zk3x::base::FromUtf8(bytes), settings);
}

void BringIntoRange(PanelSettings& loaded, const PanelSettings& current) {
    for (std::int32_t& level : loaded.levels)
        level = std::clamp(level, kLowestLevel, kHighestLevel);
    for (std::int32_t& mute : loaded.mutes)
        mute = mute != 0 ? 1 : 0;
    for (std::size_t d = 0; d < OutputId::Count; ++d)
        if (loaded.routing[d] > AllowedSources(d))
            loaded.routing[d] = current.routing[d];
}

bool HasForbiddenCharacter(std::wstring_view name) {
    return name.find_first_of(L"\\/:?\"<>|") != std::wstring_view::npos;
}

bool IsStorableFileName(std::wstring_view fileName) {
    if (fileName.empty() || HasForbiddenCharacter(fileName))
        return false;
    if (kFolder.size() + fileName.size() + 1 > kPathCapacity)
        return false;
    return std::none_of(fileName.begin(), fileName.end(),
                        [](wchar_t c) { return c == L'*' || c < 0x20; });
}

int SaveScene(std::wstring_view fileName, const PanelSettings& settings) {
    if (!IsStorableFileName(fileName))
        return 0;
    const std::filesystem::path path =
        zk3x::base::ResolveWindowsPath(std::wstring(kFolder) + std::wstring(fileName));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return 0;
    WriteScene(out, settings);
    out.close();
    return out ? 1 : 0;
}

int LoadScene(std::wstring_view path, PanelSettings& settings) {
    std::ifstream in(zk3x::base::ResolveWindowsPath(path), std::ios::binary);
    if (!in)
        return 0;
    const PanelSettings before = settings;
    ReadScene(in, settings);
    BringIntoRange(settings, before);
    return 1;
}

} // namespace scene
