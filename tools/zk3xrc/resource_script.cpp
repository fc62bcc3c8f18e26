/*
 * Compiles resource scripts into one resource container and a list of the files it read. The Lexer
 * turns a script into tokens, and the Compiler walks them statement by statement, encodes each
 * resource and adds it to the writer under the current language. Strings are held back: they
 * collect over all scripts and are encoded in blocks only in Finish, which therefore has to come
 * last. Image numbers and the checks for duplicates also span all scripts of a Compiler, while the
 * language starts afresh with each. An error in a script is thrown as CompileError with file and
 * line, so no partial result is returned.
 */
#include "tools/zk3xrc/resource_script.h"

#include "platform/base/wide_string.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/image_resource.h"
#include "platform/ui/shell/language_table.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/resource_container.h"
#include "platform/ui/shell/string_table.h"
#include "platform/ui/shell/utf16.h"
#include "platform/ui/shell/version_info.h"
#include "tools/zk3xrc/style_names.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace zk3x::rc {

namespace {

using shell::ResourceId;

// Line ends are tokens because statements and fields end with their line.
enum class Kind { Word, Number, String, Comma, Bar, Newline, End };

struct Token {
    Kind kind;
    std::string text;
    int line;
};

// tolower is undefined for negative values, so each char goes through unsigned char first.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The callers pass the value of a two- or four-digit escape, so it is at most 0xFFFF and fits one
// wchar_t.
void AppendUtf8(std::string& out, std::uint32_t c) {
    out += base::ToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

class Lexer {
public:
    Lexer(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

    // Checks only the shape of tokens; whether a number or word makes sense where it stands is
    // left to the Compiler.
    std::vector<Token> Run() {
        std::vector<Token> out;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                out.push_back({Kind::Newline, {}, line_});
                ++line_;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
            } else if (c == '#') {
                // Stops before the line end, so a line with a comment still yields its Newline. A
                // # inside a string never gets here, because String reads up to the closing quote.
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (c == ',') {
                out.push_back({Kind::Comma, ",", line_});
                ++at_;
            } else if (c == '|') {
                out.push_back({Kind::Bar, "|", line_});
                ++at_;
            } else if (c == '"') {
                out.push_back({Kind::String, String(), line_});
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '-' && at_ + 1 < text_.size() &&
                        std::isdigit(static_cast<unsigned char>(text_[at_ + 1])))) {
                // Steps over the first digit or the minus. A minus that no digit follows doesn't
                // start a number and is refused as an unexpected character.
                const std::size_t start = at_++;
                while (at_ < text_.size() &&
                       (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.'))
                    ++at_;
                out.push_back({Kind::Number, std::string(text_.substr(start, at_ - start)), line_});
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                const std::size_t start = at_;
                // A dash may stand inside a word but can't start one.
                while (at_ < text_.size() &&
                       (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
                        text_[at_] == '-'))
                    ++at_;
                out.push_back({Kind::Word, std::string(text_.substr(start, at_ - start)), line_});
            } else {
                Fail(std::string("unexpected character '") + c + "'");
            }
        }
        // The extra line end lets a script whose last line has no newline pass EndOfLine; on other
        // scripts it is just one more blank line.
        out.push_back({Kind::Newline, {}, line_});
        out.push_back({Kind::End, {}, line_});
        return out;
    }

private:
    [[noreturn]] void Fail(const std::string& message) const {
        throw CompileError(file_ + ":" + std::to_string(line_) + ": " + message);
    }

    // Takes exactly the given number of digits: in \x41 it returns 4 * 16 + 1 = 65 and leaves
    // whatever follows to the string.
    std::uint32_t Hex(std::size_t digits) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])))
                Fail("bad escape in string");
            const char d = text_[at_++];
            v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(d))
                                                        ? d - '0'
                                                        : std::tolower(d) - 'a' + 10);
        }
        return v;
    }

    // Called with at_ on the opening quote and returns with at_ just past the closing one. The
    // result is UTF-8, with escapes resolved.
    std::string String() {
        ++at_; // opening quote
        std::string out;
        for (;;) {
            // A string can't run over a line end; longer texts are written as several strings,
            // which Compiler::Text joins.
            if (at_ >= text_.size() || text_[at_] == '\n')
                Fail("string not closed");
            const char c = text_[at_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size())
                Fail("string not closed");
            const char e = text_[at_++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            // A single zero byte, not the start of an octal number: \012 gives the zero byte and
            // then the characters 1 and 2.
            case '0':
                out.push_back('\0');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '"':
                out.push_back('"');
                break;
            case '\'':
                out.push_back('\'');
                break;
            case 'x':
                // The digits name a character and not a raw byte: \xE9 is appended as the two
                // UTF-8 bytes C3 A9, which keeps the text valid for the later conversion from
                // UTF-8.
                AppendUtf8(out, Hex(2));
                break;
            case 'u':
                AppendUtf8(out, Hex(4));
                break;
            default:
                Fail(std::string("unknown escape \\") + e);
            }
        }
    }

    // Only a view, so the script's text has to outlive Run. The tokens hold copies and don't
    // depend on it afterwards.
    std::string_view text_;
    std::string file_;
    std::size_t at_ = 0;
    int line_ = 1;
};

// The place is kept as file and line, so that a duplicate in a later script can name the first
// definition.
struct StringEntry {
    std::u16string text;
    std::string where;
};

// Call Script once for each script and then Finish. Tokens, position and language belong to the
// current script; the strings, the image counters, the writer and the dependencies carry over to
// the next.
class Compiler {
public:
    // The options are kept by reference and have to outlive the compiler. The build version is
    // parsed at once, so a bad one fails even if no script uses it.
    explicit Compiler(const CompileOptions& options) : options_(options) {
        const auto parsed = shell::ParseVersionNumber(options.buildVersion);
        if (!parsed)
            throw CompileError("bad build version \"" + options.buildVersion + "\"");
        buildVersion_ = *parsed;
        char text[64];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(parsed->first),
                      LOWORD(parsed->first), HIWORD(parsed->second), LOWORD(parsed->second));
        buildText_ = text;
    }

    // The file serves error messages, and its folder is the first place where files named in the
    // script are looked for.
    void Script(std::string_view text, const std::filesystem::path& file) {
        file_ = file;
        tokens_ = Lexer(text, file.string()).Run();
        at_ = 0;
        // Back to neutral, so that a language line at the end of one script doesn't reach into the
        // next.
        language_ = 0x0000;
        // A statement takes its own line end with it, so what is skipped here is blank lines.
        while (Peek().kind != Kind::End) {
            if (Peek().kind == Kind::Newline) {
                ++at_;
                continue;
            }
            Statement();
        }
    }

    // Strings can be written only now, since a later statement or script may still add to a block
    // already begun.
    CompileResult Finish() {
        for (const auto& [language, strings] : strings_) {
            std::map<WORD, std::array<std::u16string, 16>> blocks;
            // A block holds 16 neighbouring ids, and the low four bits choose the place: 35 & 15 =
            // 3, so id 35 is the fourth entry of the block for 32 to 47. Ids that no script
            // defines stay empty strings.
            for (const auto& [id, entry] : strings)
                blocks[shell::StringBlockId(id)][id & 15] = entry.text;
            for (const auto& [block, entries] : blocks)
                writer_.Add(ResourceId::Number(shell::kTypeString), ResourceId::Number(block),
                            language, shell::EncodeStringBlock(entries));
        }
        return CompileResult{writer_.Build(), dependencies_};
    }

    // For the scripts themselves; ReadFile records the files that they name.
    void AddDependency(const std::filesystem::path& p) { dependencies_.push_back(p); }

private:
    // Tokens.
    const Token& Peek() const { return tokens_[at_]; }
    // Stays on the final End token, so that Peek has a token to return however often this is
    // called. The reference points into tokens_, which doesn't change during a script, so callers
    // may keep it while reading on.
    const Token& Next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
    bool IsWord(const Token& t, std::string_view w) const {
        return t.kind == Kind::Word && SameNoCase(t.text, w);
    }
    // Blames the line of the next token. Code that has already read past the culprit uses the form
    // with a line instead.
    [[noreturn]] void Fail(const std::string& message) const { Fail(Peek().line, message); }
    [[noreturn]] void Fail(int line, const std::string& message) const {
        throw CompileError(file_.string() + ":" + std::to_string(line) + ": " + message);
    }
    std::string Where() const { return file_.string() + ":" + std::to_string(Peek().line); }
    void EndOfLine() {
        if (Peek().kind != Kind::Newline)
            Fail("unexpected \"" + Peek().text + "\" at the end of the line");
        ++at_;
    }
    void Comma() {
        if (Peek().kind != Kind::Comma)
            Fail("expected ','");
        ++at_;
    }
    // Tells whether a comma was there: Control uses that to decide if an extended style follows,
    // while Strings ignores it.
    bool OptionalComma() {
        if (Peek().kind != Kind::Comma)
            return false;
        ++at_;
        return true;
    }

    // Base 0 takes 0x as hex and a leading zero as octal, so 010 is 8. The check on end refuses
    // leftovers, as in 12ab or 1.5.
    long Integer(const Token& t) const {
        if (t.kind != Kind::Number)
            Fail(t.line, "expected a number, found \"" + t.text + "\"");
        char* end = nullptr;
        const long v = std::strtol(t.text.c_str(), &end, 0);
        if (end == nullptr || *end != 0)
            Fail(t.line, "bad number \"" + t.text + "\"");
        return v;
    }
    // The token is consumed before the check, so the error takes its line from the token and not
    // from Peek.
    long IntegerIn(long low, long high) {
        const Token& t = Next();
        const long v = Integer(t);
        if (v < low || v > high)
            Fail(t.line, "number " + t.text + " out of range");
        return v;
    }
    short Coordinate() { return static_cast<short>(IntegerIn(-32768, 32767)); }

    std::string Text() {
        if (Peek().kind != Kind::String)
            Fail("expected a string");
        // Adjacent strings join, also across lines: a line that starts with
        // a string continues the one before.
        std::string out = Next().text;
        // Crosses a line end only if a string follows directly, so a blank line or a comment line
        // ends the text. The line end after the last string is left for EndOfLine.
        for (;;) {
            if (Peek().kind == Kind::String)
                out += Next().text;
            else if (Peek().kind == Kind::Newline && at_ + 1 < tokens_.size() &&
                     tokens_[at_ + 1].kind == Kind::String)
                ++at_;
            else
                return out;
        }
    }
    std::u16string Utf16Text() { return shell::ToUtf16(base::FromUtf8(Text())); }

    // A quoted name or a number from 1; 0 is refused.
    ResourceId Id() {
        if (Peek().kind == Kind::String)
            return ResourceId::Name(Utf16Text());
        return ResourceId::Number(static_cast<WORD>(IntegerIn(1, 0xFFFF)));
    }

    // Terms apply from left to right, and "not" clears bits from what has been gathered so far:
    // 0x30 | not 0x10 gives 0x20, but not 0x10 | 0x30 gives 0x30, because there was nothing to
    // clear yet.
    std::uint32_t Expression() {
        std::uint32_t value = 0;
        for (;;) {
            bool remove = false;
            if (IsWord(Peek(), "not")) {
                remove = true;
                ++at_;
            }
            const Token& t = Next();
            std::uint32_t term = 0;
            if (t.kind == Kind::Number) {
                // The unsigned conversion supplies the bits, so values with the top bit set come
                // through. Integer's own result is dropped; it is called for its check on trailing
                // characters.
                term = static_cast<std::uint32_t>(std::strtoul(t.text.c_str(), nullptr, 0));
                Integer(t); // validates
            } else if (t.kind == Kind::Word) {
                auto v = StyleValue(t.text);
                if (!v)
                    Fail(t.line, "unknown style \"" + t.text + "\"");
                term = *v;
            } else {
                Fail(t.line, "expected a style");
            }
            value = remove ? value & ~term : value | term;
            if (Peek().kind != Kind::Bar)
                return value;
            ++at_;
        }
    }

    // A number is taken as the language id as it stands. A name is split at its first underscore,
    // so german_swiss is looked up as "german" with "swiss", and a name without one with an empty
    // second part.
    WORD Language() {
        const Token& t = Next();
        if (t.kind == Kind::Number)
            return static_cast<WORD>(Integer(t));
        if (t.kind != Kind::Word && t.kind != Kind::String)
            Fail(t.line, "expected a language");
        if (SameNoCase(t.text, "neutral"))
            return 0x0000;
        const auto underscore = t.text.find('_');
        const auto* row = shell::FindLanguageByName(
            std::string_view(t.text).substr(0, underscore),
            underscore == std::string::npos ? std::string_view{}
                                            : std::string_view(t.text).substr(underscore + 1));
        if (row == nullptr)
            Fail(t.line, "unknown language \"" + t.text + "\"");
        return row->id;
    }

    // Looks beside the script first and then in the include folders in their order; the first file
    // that opens wins. An absolute name replaces the folder and is used as it is.
    std::vector<std::uint8_t> ReadFile(const std::string& name, int line) {
        std::vector<std::filesystem::path> places{file_.parent_path() / name};
        for (const auto& dir : options_.includeDirs)
            places.push_back(dir / name);
        for (const auto& p : places) {
            std::ifstream in(p, std::ios::binary);
            if (!in)
                continue;
            // Only the place that was opened is recorded, not those tried before it.
            dependencies_.push_back(std::filesystem::absolute(p));
            return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
        }
        Fail(line, "file \"" + name + "\" not found");
    }

    // The same type and name may come again under another language. The line is passed in because
    // the statement's tokens have been read by now.
    void Add(WORD type, const ResourceId& name, std::vector<std::uint8_t> data, int line) {
        if (writer_.Contains(ResourceId::Number(type), name, language_))
            Fail(line, "resource defined twice in this language");
        writer_.Add(ResourceId::Number(type), name, language_, std::move(data));
    }

    // Statements.
    void Statement() {
        // The reference, and w below, stay valid while the branches read on, since tokens_ isn't
        // changed.
        const Token& keyword = Next();
        if (keyword.kind != Kind::Word)
            Fail(keyword.line, "expected a statement, found \"" + keyword.text + "\"");
        const std::string& w = keyword.text;
        if (SameNoCase(w, "language")) {
            language_ = Language();
            EndOfLine();
        } else if (SameNoCase(w, "strings")) {
            Strings();
        } else if (options_.textOnly && (SameNoCase(w, "bitmap") || SameNoCase(w, "data") ||
                                         SameNoCase(w, "icon") || SameNoCase(w, "cursor"))) {
            // In text-only mode the id is still checked, but the rest of the line is skipped
            // unread: the file needn't exist and doesn't become a dependency. This branch has to
            // come before those that load the files.
            Id();
            while (Peek().kind != Kind::Newline && Peek().kind != Kind::End)
                ++at_;
            EndOfLine();
        } else if (SameNoCase(w, "bitmap")) {
            const auto id = Id();
            // Taken before Text moves on, which may cross lines, so that errors about the file
            // name the line where its name starts.
            const int line = Peek().line;
            auto bitmap = shell::BitmapResourceFromFile(ReadFile(Text(), line));
            if (!bitmap)
                Fail(line, "not a .bmp file");
            EndOfLine();
            Add(shell::kTypeBitmap, id, std::move(*bitmap), line);
        } else if (SameNoCase(w, "icon") || SameNoCase(w, "cursor")) {
            Picture(SameNoCase(w, "cursor"));
        } else if (SameNoCase(w, "data")) {
            const auto id = Id();
            const int line = Peek().line;
            auto bytes = ReadFile(Text(), line);
            EndOfLine();
            Add(shell::kTypeRcData, id, std::move(bytes), line);
        } else if (SameNoCase(w, "dialog")) {
            Dialog();
        } else if (SameNoCase(w, "version")) {
            Version();
        } else {
            Fail(keyword.line, "unknown statement \"" + w + "\"");
        }
    }

    // Reads "ID text" lines up to "end" into the table of one language; nothing goes to the writer
    // until Finish.
    void Strings() {
        const WORD saved = language_;
        // A language after the keyword holds for this block only; without one the script's current
        // language applies.
        WORD language = language_;
        if (Peek().kind != Kind::Newline)
            language = Language();
        EndOfLine();
        // Another block for the same language, even in a later script, adds to the same table, so
        // duplicates are found across them.
        auto& table = strings_[language];
        for (;;) {
            if (Peek().kind == Kind::Newline) {
                ++at_;
                continue;
            }
            if (Peek().kind == Kind::End)
                Fail("strings without end");
            if (IsWord(Peek(), "end")) {
                ++at_;
                EndOfLine();
                break;
            }
            const int line = Peek().line;
            // Unlike a resource id, a string id may be 0.
            const auto id = static_cast<WORD>(IntegerIn(0, 0xFFFF));
            OptionalComma();
            auto text = Utf16Text();
            EndOfLine();
            if (auto it = table.find(id); it != table.end())
                Fail(line, "string " + std::to_string(id) + " defined twice (first at " +
                               it->second.where + ")");
            table[id] = StringEntry{std::move(text), file_.string() + ":" + std::to_string(line)};
        }
        language_ = saved;
    }

    // An icon or cursor file becomes several resources: one for each image, numbered by the
    // compiler, and a group under the script's id that refers to them. The system form of a cursor
    // names a predefined one and has no images.
    void Picture(bool cursor) {
        const auto id = Id();
        const int line = Peek().line;
        if (cursor && IsWord(Peek(), "system")) {
            ++at_;
            WORD value = 0;
            // A predefined cursor can be given by number or by name; names are looked up in
            // SystemCursorValue.
            if (Peek().kind == Kind::Number) {
                value = static_cast<WORD>(IntegerIn(1, 0xFFFF));
            } else {
                const Token& t = Next();
                auto v = SystemCursorValue(t.text);
                if (!v)
                    Fail(t.line, "unknown system cursor \"" + t.text + "\"");
                value = *v;
            }
            EndOfLine();
            Add(shell::kTypeGroupCursor, id, shell::SystemCursorResource(value), line);
            return;
        }
        // A reference, so that the loop below moves the shared counter on. The group is built with
        // the first number, so the images have to be added in their order: a file with three
        // images and next at 1 takes 1, 2 and 3 and leaves 4 for the next file.
        WORD& next = cursor ? nextCursorImage_ : nextIconImage_;
        auto group = shell::IconResourcesFromFile(ReadFile(Text(), line), cursor, next);
        if (!group)
            Fail(line, cursor ? "not a .cur file" : "not an .ico file");
        EndOfLine();
        for (auto& image : group->images)
            Add(cursor ? shell::kTypeCursor : shell::kTypeIcon, ResourceId::Number(next++),
                std::move(image), line);
        Add(cursor ? shell::kTypeGroupCursor : shell::kTypeGroupIcon, id, std::move(group->group),
            line);
    }

    // Reads one field per line up to "end", in any order, and encodes the template once all are
    // known.
    void Dialog() {
        const int line = Peek().line;
        const auto id = Id();
        EndOfLine();
        shell::DialogTemplate dialog;
        dialog.style = 0x80000000u | 0x00800000u | 0x00080000u; // popup, border, system menu
        // The rect is the one field that has no default; leaving it out is an error.
        bool sized = false;
        for (;;) {
            if (Peek().kind == Kind::Newline) {
                ++at_;
                continue;
            }
            if (Peek().kind == Kind::End)
                Fail("dialog without end");
            const Token& key = Next();
            if (IsWord(key, "end")) {
                EndOfLine();
                break;
            }
            if (IsWord(key, "rect")) {
                dialog.x = Coordinate();
                Comma();
                dialog.y = Coordinate();
                Comma();
                dialog.cx = Coordinate();
                Comma();
                dialog.cy = Coordinate();
                sized = true;
            } else if (IsWord(key, "caption")) {
                dialog.title = base::FromUtf8(Text());
            } else if (IsWord(key, "style")) {
                // Replaces the whole style, including the default set above, and doesn't add to
                // it.
                dialog.style = Expression();
            } else if (IsWord(key, "exstyle")) {
                dialog.exStyle = Expression();
            } else if (IsWord(key, "font")) {
                dialog.pointSize = static_cast<WORD>(IntegerIn(1, 0xFFFF));
                Comma();
                dialog.typeface = base::FromUtf8(Text());
                // The flag says that the template carries a point size and a typeface, so it is
                // set along with them.
                dialog.style |= DS_SETFONT;
            } else if (IsWord(key, "menu") || IsWord(key, "class")) {
                // Menu and class share this form: a string is a name, a number an ordinal. The key
                // decides afterwards which field gets it.
                shell::NameOrOrdinal field;
                if (Peek().kind == Kind::String)
                    field = shell::NameOrOrdinal::Text(base::FromUtf8(Text()));
                else
                    field = shell::NameOrOrdinal::Ordinal(static_cast<WORD>(IntegerIn(1, 0xFFFF)));
                (IsWord(key, "menu") ? dialog.menu : dialog.windowClass) = field;
            } else if (IsWord(key, "control")) {
                dialog.items.push_back(Control());
            } else {
                Fail(key.line, "unknown dialog field \"" + key.text + "\"");
            }
            EndOfLine();
        }
        if (!sized)
            Fail(line, "dialog without rect");
        // The template stores the number of controls in 16 bits.
        if (dialog.items.size() > 0xFFFF)
            Fail(line, "too many controls");
        Add(shell::kTypeDialog, id, shell::EncodeDialogTemplate(dialog), line);
    }

    // Order on the line: id, class, text, x, y, width, height, style and, after one more comma, an
    // optional extended style. Dialog checks the line end.
    shell::DialogItemTemplate Control() {
        shell::DialogItemTemplate item;
        // -1 is accepted for controls that need no id of their own and is stored as 0xFFFF.
        item.id = static_cast<WORD>(IntegerIn(-1, 0xFFFF));
        Comma();
        const Token& cls = Next();
        if (cls.kind == Kind::Number) {
            item.windowClass = shell::NameOrOrdinal::Ordinal(static_cast<WORD>(Integer(cls)));
        } else if (cls.kind == Kind::Word || cls.kind == Kind::String) {
            const std::wstring name = base::FromUtf8(cls.text);
            // A class with an atom is stored by that number, quoted or not. Any other name has to
            // be quoted, so a misspelt built-in class is an error here and not an unknown window
            // class later.
            const WORD atom = shell::AtomOfClassName(name);
            if (atom != 0)
                item.windowClass = shell::NameOrOrdinal::Ordinal(atom);
            else if (cls.kind == Kind::String)
                item.windowClass = shell::NameOrOrdinal::Text(name);
            else
                Fail(cls.line, "unknown control class " + cls.text + " (quote a class name)");
        } else {
            Fail(cls.line, "expected a control class");
        }
        Comma();
        // A number in place of the text is stored as an ordinal, such as the id of the icon that a
        // static control shows.
        if (Peek().kind == Kind::Number)
            item.text = shell::NameOrOrdinal::Ordinal(static_cast<WORD>(IntegerIn(0, 0xFFFF)));
        else
            item.text = shell::NameOrOrdinal::Text(base::FromUtf8(Text()));
        Comma();
        item.x = Coordinate();
        Comma();
        item.y = Coordinate();
        Comma();
        item.cx = Coordinate();
        Comma();
        item.cy = Coordinate();
        Comma();
        item.style = Expression() | 0x40000000u; // every control is a child window
        if (OptionalComma())
            item.exStyle = Expression();
        return item;
    }

    std::pair<DWORD, DWORD> VersionNumber() {
        if (IsWord(Peek(), "build")) {
            ++at_;
            return buildVersion_;
        }
        const Token& t = Next();
        if (t.kind != Kind::Number && t.kind != Kind::String)
            Fail(t.line, "expected a version");
        auto v = shell::ParseVersionNumber(t.text);
        if (!v)
            Fail(t.line, "bad version \"" + t.text + "\"");
        return *v;
    }

    // Works like Dialog: one field per line up to "end", then the whole is encoded. Fields that
    // aren't given keep the defaults of VersionInfoData.
    void Version() {
        const int line = Peek().line;
        // The id may be left out, and is then 1.
        ResourceId id = ResourceId::Number(1);
        if (Peek().kind != Kind::Newline)
            id = Id();
        EndOfLine();
        shell::VersionInfoData info;
        bool translations = false;
        for (;;) {
            if (Peek().kind == Kind::Newline) {
                ++at_;
                continue;
            }
            if (Peek().kind == Kind::End)
                Fail("version without end");
            const Token& key = Next();
            if (IsWord(key, "end")) {
                EndOfLine();
                break;
            }
            if (IsWord(key, "fileversion")) {
                // VersionNumber returns the more significant half first, which matches the order
                // of the two fields here.
                std::tie(info.fixed.dwFileVersionMS, info.fixed.dwFileVersionLS) = VersionNumber();
            } else if (IsWord(key, "productversion")) {
                std::tie(info.fixed.dwProductVersionMS, info.fixed.dwProductVersionLS) =
                    VersionNumber();
            } else if (IsWord(key, "fileflagsmask")) {
                info.fixed.dwFileFlagsMask = Expression();
            } else if (IsWord(key, "fileflags")) {
                info.fixed.dwFileFlags = Expression();
            } else if (IsWord(key, "fileos")) {
                info.fixed.dwFileOS = Expression();
            } else if (IsWord(key, "filetype")) {
                info.fixed.dwFileType = Expression();
            } else if (IsWord(key, "filesubtype")) {
                info.fixed.dwFileSubtype = Expression();
            } else if (IsWord(key, "block")) {
                info.block = base::FromUtf8(Text());
            } else if (IsWord(key, "translation")) {
                const WORD language = Language();
                Comma();
                const auto codePage = static_cast<WORD>(IntegerIn(0, 0xFFFF));
                // The first translation line drops those that VersionInfoData starts with, if any;
                // further lines add to the list.
                if (!translations)
                    info.translations.clear();
                translations = true;
                // The language goes into the low word and the code page into the high one: 0x0409
                // with 1200 (0x04B0) gives 0x04B00409.
                info.translations.push_back(MAKELONG(language, codePage));
            } else if (IsWord(key, "value")) {
                const std::wstring name = base::FromUtf8(Text());
                Comma();
                std::wstring value;
                // Only the bare word stands for the build version; "build" in quotes is ordinary
                // text.
                if (IsWord(Peek(), "build")) {
                    ++at_;
                    value = base::FromUtf8(buildText_);
                } else {
                    value = base::FromUtf8(Text());
                }
                info.strings.emplace_back(name, value);
            } else {
                Fail(key.line, "unknown version field \"" + key.text + "\"");
            }
            EndOfLine();
        }
        Add(shell::kTypeVersion, id, shell::EncodeVersionInfo(info), line);
    }

    // Owned by the caller of CompileFiles or CompileText, which outlasts this object.
    const CompileOptions& options_;
    std::pair<DWORD, DWORD> buildVersion_;
    std::string buildText_;
    std::filesystem::path file_;
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    WORD language_ = 0;
    // Icons and cursors are different resource types, so each counts its images from 1 without
    // clashing with the other.
    WORD nextIconImage_ = 1;
    WORD nextCursorImage_ = 1;
    // By language and then by string id.
    std::map<WORD, std::map<WORD, StringEntry>> strings_;
    shell::ResourceWriter writer_;
    // Absolute paths in the order they were opened; a file that is used twice is listed twice.
    std::vector<std::filesystem::path> dependencies_;
};

} // namespace

// One Compiler takes all the files, so they make up a single container: a resource defined in two
// of them is an error, and image numbers run on from file to file.
CompileResult CompileFiles(const std::vector<std::filesystem::path>& files,
                           const CompileOptions& options) {
    Compiler compiler(options);
    for (const auto& file : files) {
        // Read as raw bytes; the Lexer skips the carriage returns of files with Windows line ends.
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw CompileError(file.string() + ": can't be read");
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        compiler.AddDependency(std::filesystem::absolute(file));
        compiler.Script(text, file);
    }
    return compiler.Finish();
}

// The name needn't be that of a real file: it appears in errors, and its folder is searched for
// the files that the text names. It isn't listed as a dependency.
CompileResult CompileText(std::string_view text, const std::filesystem::path& name,
                          const CompileOptions& options) {
    Compiler compiler(options);
    compiler.Script(text, name);
    return compiler.Finish();
}

} // namespace zk3x::rc
