/*
 * Turns the panel's record into six lines of text and back, and saves and loads them as files.
 * SceneLines builds the lines for both the in-memory text and the file, which differ only in who
 * supplies the CR. Both ways of reading share ReadLines, which takes its pieces from a LineSource
 * and stores values as it goes. LoadScene then brings the result into range against a copy of the
 * earlier record; ParseScene and ReadScene leave the values as read.
 */
#include "SornaZ12Cpl/SceneFile.h"

#include "platform/base/wide_stdio.h"
#include "platform/base/wide_string.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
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

// Where the reader takes its lines from: pieces of at most kLinePiece
// characters, the line feed kept on the piece that ends a line.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual std::optional<std::wstring> Next() = 0;
    virtual bool AtEnd() const = 0;
};

// Lines of a text in memory, cut as a C library line read with a buffer of
// kLinePiece + 1 characters would cut them.
class TextLines final : public LineSource {
public:
    // Keeps only a view, so the text must outlive this object.
    explicit TextLines(std::wstring_view text) : m_text(text) {}

    std::optional<std::wstring> Next() override {
        if (m_pos >= m_text.size())
            return std::nullopt;
        // A line of exactly 510 characters gives one full piece and then a second piece holding
        // only its line feed, which the reader counts as another line.
        const std::size_t limit = std::min(m_text.size(), m_pos + kLinePiece);
        std::size_t end = m_pos;
        while (end < limit && m_text[end] != L'\n')
            ++end;
        if (end < limit)
            ++end; // the line feed belongs to the line
        std::wstring piece(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return piece;
    }
    bool AtEnd() const override { return m_pos >= m_text.size(); }

private:
    std::wstring_view m_text;
    std::size_t m_pos = 0;
};

// Lines of a file opened in text mode (CR LF already read as a line feed).
class FileLines final : public LineSource {
public:
    explicit FileLines(std::FILE* file) : m_file(file) {}

    std::optional<std::wstring> Next() override {
        wchar_t buffer[kLinePiece + 1];
        if (std::fgetws(buffer, static_cast<int>(kLinePiece + 1), m_file) == nullptr)
            return std::nullopt;
        return std::wstring(buffer);
    }
    // feof turns true only after a read has hit the end, so after a last line that ends in a line
    // feed this is still false, where TextLines already says true. ReadLines ends the same way in
    // both cases, because its next read gives nullopt.
    bool AtEnd() const override { return std::feof(m_file) != 0; }

private:
    std::FILE* m_file;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The line's numbers separated by blanks and tabs; nullopt when it holds
// fewer than `count` or one of the first `count` is not a decimal number.
std::optional<std::vector<std::int32_t>> Numbers(std::wstring_view line, std::size_t count) {
    // Text in memory still has its CR, which the scan below doesn't treat as a blank; left on, it
    // would spoil the last number.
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
        // A lone sign is refused here. Ten digits at most keep the 64-bit sum from overflowing;
        // 2147483648 passes this test and fails the range check below, while -2147483648 passes
        // both.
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

// The end of the input and an unusable line give the same nullopt, and the caller stops at either.
std::optional<std::vector<std::int32_t>> NextNumbers(LineSource& lines, std::size_t count) {
    const std::optional<std::wstring> line = lines.Next();
    if (!line)
        return std::nullopt;
    return Numbers(*line, count);
}

// The highest code the destination takes; the codes run from 0 without gaps, so one comparison
// checks them.
std::uint32_t AllowedSources(std::size_t destination) {
    return destination == OutputId::DigitalOut ? SourceCode::NonAudio : SourceCode::DigitalMixer;
}

} // namespace

std::array<std::wstring, 6> SceneLines(const PanelSettings& s) {
    std::array<std::wstring, 6> lines;
    lines[0] = L"Begin settings: " + std::wstring(kTag);
    for (std::uint32_t line = 0; line < LineId::Count; ++line)
        AppendNumbers(lines[1], {s.levels[line], s.mutes[line]});
    // Routing codes are written as the signed numbers the reader takes.
    for (const std::uint32_t source : s.routing)
        AppendNumbers(lines[2], {static_cast<std::int32_t>(source)});
    lines[3] = std::to_wstring(s.spare) + L' ' + std::to_wstring(s.analogMono);
    lines[4] = std::to_wstring(s.clockSource) + L' ' +
               std::to_wstring(static_cast<std::int32_t>(s.sampleRate));
    lines[5] = L"End settings: " + std::wstring(kTag);
    return lines;
}

std::wstring FormatScene(const PanelSettings& settings) {
    std::wstring out;
    for (const std::wstring& line : SceneLines(settings))
        out += line + L"\r\n";
    return out;
}

// The text already holds CR LF, so the stream should be in binary mode: on Windows a text-mode
// stream would write CR CR LF.
void WriteScene(std::ostream& out, const PanelSettings& settings) {
    out << zk3x::base::ToUtf8(FormatScene(settings));
}

namespace {

// Returns whether the header was found, not whether values followed. Each line is stored only once
// all its numbers have parsed, so a bad routing line leaves the new levels and mutes beside the
// old routing, mono and clock values.
bool ReadLines(LineSource& lines, PanelSettings& s) {
    for (;;) {
        const std::optional<std::wstring> line = lines.Next();
        if (!line)
            return false;
        if (StartsWith(*line, kBegin))
            break;
    }
    for (;;) {
        const std::optional<std::wstring> first = lines.Next();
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
        // A negative code wraps, -1 to 4294967295, and so lies above the allowed codes when
        // BringIntoRange compares it.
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
        // A line here that isn't the end mark is dropped, and a further group starts on the line
        // after it, overwriting the values of the one before.
        const std::optional<std::wstring> after = lines.Next();
        if (!after || StartsWith(*after, kEnd) || lines.AtEnd())
            return true;
    }
}

} // namespace

bool ParseScene(std::wstring_view text, PanelSettings& settings) {
    TextLines lines(text);
    return ReadLines(lines, settings);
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
    // Code 5 stays for the digital output but is replaced for the two analog ones. `current` must
    // be a separate copy from before the load; the loaded record itself would put the bad code
    // back.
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
    // The folder takes 7 characters and the terminating zero 1, which leaves 256 for the file
    // name, or 252 before ".sce".
    if (kFolder.size() + fileName.size() + 1 > kPathCapacity)
        return false;
    return std::none_of(fileName.begin(), fileName.end(),
                        [](wchar_t c) { return c == L'*' || c < 0x20; });
}

int SaveScene(std::wstring_view fileName, const PanelSettings& settings) {
    if (!IsStorableFileName(fileName))
        return 0;
    const std::wstring path = std::wstring(kFolder) + std::wstring(fileName);
    // Text mode: each line feed reaches the file as CR LF.
    File file(_wfopen(path.c_str(), L"w"));
    if (!file)
        return 0;
    bool written = true;
    // The write stands before `&& written`, so the remaining lines are still written after a
    // failure, and the failure is remembered.
    for (const std::wstring& line : SceneLines(settings))
        written = std::fputws((line + L"\n").c_str(), file.get()) >= 0 && written;
    // Closing flushes the buffer, so a full disk may show only here. release() gives up ownership
    // first, which keeps the deleter from closing the file a second time.
    return std::fclose(file.release()) == 0 && written ? 1 : 0;
}

int LoadScene(std::wstring_view path, PanelSettings& settings) {
    // The view need not end in a zero, which _wfopen requires.
    const std::wstring name(path);
    File file(_wfopen(name.c_str(), L"r"));
    if (!file)
        return 0;
    // Copied before reading, since ReadLines overwrites the routing codes that BringIntoRange may
    // have to restore.
    const PanelSettings before = settings;
    FileLines lines(file.get());
    ReadLines(lines, settings);
    BringIntoRange(settings, before);
    return 1;
}

} // namespace scene
