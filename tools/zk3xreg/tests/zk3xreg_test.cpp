#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the child sees the XDG_CONFIG_HOME that SetUp has put in place.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
    // The exit code, or -1 if the program could not be started or did not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the bytes unchanged. A file that can't be opened gives an empty string, not a failure.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the built zk3xreg in the test's settings folder.
class Zk3xreg : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a string literal, because mkdtemp writes the chosen name over the X
        // characters.
        char pattern[] = "/tmp/zk3xreg-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before the setenv below, which may invalidate the pointer from getenv.
        if (old != nullptr)
            old_ = old;
        // Kept apart from the text so that TearDown can tell a variable that was unset from one
        // that was empty.
        hadOld_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        const char* bin = std::getenv("ZK3X_BIN_DIR");
        // Without ZK3X_BIN_DIR the program is looked for next to the test's own folder: a test at
        // /build/tests/name leads to /build/bin/zk3xreg.
        binary_ = bin != nullptr ? fs::path(bin) / "zk3xreg"
                                 : fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                       "bin" / "zk3xreg";
        ASSERT_TRUE(fs::exists(binary_)) << binary_;
    }
    // GoogleTest calls this even after a failed assertion in the test body, so the environment is
    // restored and the folder removed in that case too.
    void TearDown() override {
        if (hadOld_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }

    // Waits for the program to end before reading its output. The arguments are taken by value
    // because argv points into these very strings, and the program's path must be inserted before
    // those pointers are taken, since inserting can move the strings.
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), binary_.string());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        // Output goes to files, so a long export can't block on a full pipe while the test waits.
        // O_TRUNC clears what the previous run left.
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        Result result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. Binary mode keeps the bytes as given, and a file of
        // the same name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
    fs::path binary_;

private:
    std::string old_;
    bool hadOld_ = false;
};

constexpr const char* kSettings = "HKCU\\Software\\KORVEL Corporation\\SornaFWService\\Settings";

TEST_F(Zk3xreg, ExportDeleteImportGivesTheSameText) {
    // The export below is expected to list the values in the order they are set here, so
    // reordering these rows breaks the comparison. They include quotes and backslashes, a line
    // break, the default value, a name outside ASCII, a negative dword and a binary long enough to
    // wrap.
    const std::vector<std::vector<std::string>> sets = {
        {kSettings, "CurrentSamplerate", "dword", "48000"},
        {kSettings, "LogFile", "sz", "/tmp/zk3x.log"},
        {kSettings, "Quoted", "sz", "say \"hi\" to C:\\dir\\"},
        {kSettings, "Lines", "sz", "two\nlines"},
        {kSettings, "", "sz", "the default"},
        {kSettings, "Mask", "dword", "0xFFFFFFFF"},
        {kSettings + std::string("\\abc123"), "Level LineOut 1", "dword", "-12"},
        {kSettings + std::string("\\abc123"), "Größe", "expand_sz", "%systemroot%\\notepad.exe"},
        {"HKCU\\Software\\Quorvin Electronic GmbH\\Cool Colors\\User sets", "Mine", "binary",
         "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b "
         "1c 1d 1e 1f ff"},
    };
    for (const auto& s : sets) {
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), s.begin(), s.end());
        const Result r = Run(args);
        // Stops the test at once, since the checks below need these values.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The name differs in case from the one that was set, so this also checks that lookup ignores
    // case.
    EXPECT_EQ(Run({"get", kSettings, "currentsamplerate"}).out, "48000\n");
    EXPECT_EQ(Run({"get", kSettings, "Mask"}).out, "4294967295\n");
    // Without a value name, get prints the default value.
    EXPECT_EQ(Run({"get", kSettings}).out, "the default\n");
    EXPECT_EQ(Run({"get", kSettings, "Quoted"}).out, "say \"hi\" to C:\\dir\\\n");
    EXPECT_EQ(Run({"get",
                   "HKEY_CURRENT_USER\\Software\\Quorvin Electronic GmbH\\Cool Colors\\"
                   "User sets",
                   "Mine"})
                  .out.substr(0, 12),
              "00 01 02 03 ");

    const Result first = Run({"export", "HKCU\\Software"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string& text = first.out;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // Software holds no values itself, hence the blank line right after its name.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software]\n\n",
                         0),
              0u)
        << text;
    // Some expected figures: 48000 is 0xbb80, and -12 wraps to 4294967284, which is 0xfffffff4.
    // The string with the line break has 9 characters and a terminator, so it takes 20 bytes of
    // hex(1). The binary breaks after 22 bytes, where one more would pass the 80 columns.
    for (const char* line : {
             "[HKEY_CURRENT_USER\\Software\\KORVEL Corporation\\SornaFWService\\Settings]\n"
             "\"CurrentSamplerate\"=dword:0000bb80\n"
             "\"LogFile\"=\"/tmp/zk3x.log\"\n"
             "\"Quoted\"=\"say \\\"hi\\\" to C:\\\\dir\\\\\"\n"
             "\"Lines\"=hex(1):74,00,77,00,6f,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00\n"
             "@=\"the default\"\n"
             "\"Mask\"=dword:ffffffff\n\n",
             "\"Level LineOut 1\"=dword:fffffff4\n",
             "\"Größe\"=hex(2):25,00,73,00,79,00,",
             "\"Mine\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
             "  16,17,",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // Counts bytes without the newline. It holds for the key lines and strings too because those
    // used here are short, not because they are wrapped.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 80u);

    // Empties the store, so that what the second export shows can have come only from the import.
    ASSERT_EQ(Run({"delete", "HKCU\\Software"}).status, 0);
    const Result gone = Run({"get", kSettings, "CurrentSamplerate"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no key"), std::string::npos) << gone.err;

    const fs::path file = Write("settings.reg", text);
    const Result imported = Run({"import", file.string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Run({"export", "HKCU\\Software"}).out, text);
    // The whole store holds that and the root above it.
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    // The other roots hold nothing and are left out. The root's own block comes first, and the
    // header of the earlier text is cut off so that it isn't expected twice.
    EXPECT_EQ(Run({"export"}).out, header + "[HKEY_CURRENT_USER]\n\n" + text.substr(header.size()));
}

TEST_F(Zk3xreg, ABadLineImportsNothingAndNamesItsLine) {
    const std::string good = "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Partial]\n"
                             "\"First\"=dword:00000001\n";
    struct Case {
        std::string text;
        const char* where;
    };
    const std::vector<Case> cases = {
        {good + "\"Second\"=hex:01,zz\n", "line 5:"},
        {good + "\n[HKEY_NOWHERE\\Software]\n", "line 6:"},
        {good + "\"Third\"=dword:123456789\n", "line 5:"},
        {good + "\"Open=\"text\"\n", "line 5:"},
        {good + "Fourth=1\n", "line 5:"},
        {good + "\"Bin\"=hex:01,02,\\\n  03,4\n", "line 5:"},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Partial]\n", "line 1:"},
        {"Windows Registry Editor Version 5.00\n\"Orphan\"=\"x\"\n", "line 2:"},
    };
    for (const Case& c : cases) {
        const fs::path file = Write("bad.reg", c.text);
        const Result r = Run({"import", file.string()});
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err << "\nfor\n" << c.text;
        EXPECT_EQ(Run({"get", "HKCU\\Software\\Partial", "First"}).status, 1) << c.text;
    }
}

TEST_F(Zk3xreg, ImportReadsWhatTheRegistryEditorWrites) {
    // UTF-16LE with a byte-order mark, comments, continued hex, deletions.
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                                u"; written by hand\r\n"
                                u"[HKEY_CURRENT_USER\\Software\\Editor]\r\n"
                                u"\"Gone\"=\"soon\"\r\n"
                                u"\"Set\"=hex:01,02,\\\r\n"
                                u"  03,04\r\n"
                                u"\"Unicode\"=\"Ω\"\r\n"
                                u"\"Gone\"=-\r\n"
                                u"[HKCU\\Software\\Editor\\Old]\r\n"
                                u"[-HKCU\\Software\\Editor\\Old]\r\n";
    // The byte-order mark makes the importer read UTF-16LE. Without it the bytes would be taken as
    // UTF-8 and the header would not match.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first: Ω is U+03A9 and becomes a9 03.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const Result r = Run({"import", Write("editor.reg", bytes).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"get", "HKCU\\Software\\Editor", "Set"}).out, "01 02 03 04\n");
    EXPECT_EQ(Run({"get", "HKCU\\Software\\Editor", "Unicode"}).out, "Ω\n");
    EXPECT_EQ(Run({"get", "HKCU\\Software\\Editor", "Gone"}).status, 1);
    EXPECT_EQ(Run({"get", "HKCU\\Software\\Editor\\Old"}).status, 1);
}

TEST_F(Zk3xreg, ADeepKeyIsRefusedAtImportAndADeepStoreExportsWhole) {
    std::string deep = "[HKEY_CURRENT_USER\\Software";
    for (int level = 0; level < 40000; ++level)
        deep += "\\d";
    const fs::path file = Write("deep.reg", "Windows Registry Editor Version 5.00\n\n" + deep +
                                                "]\n\"V\"=dword:00000001\n");
    const Result refused = Run({"import", file.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("nested too deep"), std::string::npos) << refused.err;
    EXPECT_EQ(Run({"get", "HKCU\\Software\\d"}).status, 1) << "nothing was imported";

    // As deep as the store allows: exported whole, and read back the same.
    std::string allowed = "[HKEY_CURRENT_USER\\Software";
    for (int level = 2; level <= 512; ++level)
        allowed += "\\d";
    const fs::path ok = Write("ok.reg", "Windows Registry Editor Version 5.00\n\n" + allowed +
                                            "]\n\"V\"=dword:00000002\n");
    ASSERT_EQ(Run({"import", ok.string()}).status, 0);
    const Result exported = Run({"export"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find(allowed + "]\n\"V\"=dword:00000002"), std::string::npos);
}

TEST_F(Zk3xreg, AStoreOfAnotherProgramIsNamedSoAndLeftUnchanged) {
    const fs::path store = dir_ / "config" / "zk3x" / "registry.db";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(std::system(("sqlite3 " + store.string() +
                           " 'CREATE TABLE users (name TEXT); INSERT INTO users VALUES (1)'")
                              .c_str()),
              0);
    ::chmod(store.c_str(), 0600);
    const std::string before = ReadFile(store);
    const Result r = Run({"get", "HKCU\\Software"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("is not a zk3x settings store"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error "), std::string::npos) << "a number instead of its text: " << r.err;
    EXPECT_EQ(ReadFile(store), before) << "the journal mode or anything else was changed";
}

TEST_F(Zk3xreg, NewStoreKeepsTheDamagedOneBesideAndStartsAnEmptyOne) {
    const fs::path store = dir_ / "config" / "zk3x" / "registry.db";
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary) << "not a store";
    const Result broken = Run({"get", "HKCU\\Software"});
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.err.find("zk3xreg new-store"), std::string::npos) << broken.err;

    const Result fresh = Run({"new-store"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(store.parent_path()))
        if (entry.path().filename().string().rfind("registry.db.old-", 0) == 0)
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), "not a store");
    EXPECT_NE(fresh.out.find(kept[0].string()), std::string::npos) << fresh.out;
    EXPECT_EQ(Run({"set", "HKCU\\Software\\T", "V", "dword", "5"}).status, 0);
    EXPECT_EQ(Run({"get", "HKCU\\Software\\T", "V"}).out, "5\n");
}

TEST_F(Zk3xreg, UsageAndUnknownNames) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text; // expected in stdout (status 0) or stderr
    };
    // The rows follow one rule for the status: 2 for arguments that are wrong in themselves, 1 for
    // a well-formed request that can't be carried out, 0 for help. The dword 0x100000000 is one
    // above the largest value that fits.
    const std::vector<Case> cases = {
        {{}, 2, "usage: zk3xreg get KEY"},
        {{"--help"}, 0, "usage: zk3xreg get KEY"},
        {{"-h"}, 0, "zk3xreg import FILE"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"get"}, 2, "needs a KEY"},
        {{"get", "HKXY\\Software"}, 2, "root key"},
        {{"set", "HKCU\\Software\\T", "N", "dword", "12abc"}, 2, "not a dword"},
        {{"set", "HKCU\\Software\\T", "N", "dword", "0x100000000"}, 2, "not a dword"},
        {{"set", "HKCU\\Software\\T", "N", "qword", "1"}, 2, "unknown type"},
        {{"set", "HKCU\\Software\\T", "N", "binary", "0g"}, 2, "hex bytes"},
        {{"get", "HKCU\\Software\\Nothing"}, 1, "no key HKEY_CURRENT_USER\\Software\\Nothing"},
        {{"delete", "HKCU\\Software\\Nothing"}, 1, "no key"},
        {{"delete", "HKCU"}, 1, "root key can't be deleted"},
        {{"export", "HKLM\\Software\\Nothing"}, 1, "no key"},
        {{"import", "/nonexistent/file.reg"}, 1, "can't read"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        // Labels a failure with the first argument, so rows that share a command are told apart by
        // their output.
        const std::string joined = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
        // Help is expected on stdout and errors on stderr, so the expected status picks the stream
        // to search.
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos)
            << joined << "\n"
            << r.out << r.err;
    }
    // The key has to exist here, so that the lookups below fail for the missing value and not for
    // a missing key.
    ASSERT_EQ(Run({"set", "HKLM\\Software\\T", "Present", "sz", "x"}).status, 0);
    const Result missing = Run({"get", "HKLM\\Software\\T", "Absent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no value \"Absent\""), std::string::npos) << missing.err;
    EXPECT_EQ(Run({"get", "HKLM\\Software\\T"}).status, 1); // no default value
    EXPECT_EQ(Run({"delete", "HKLM\\Software\\T", "Present"}).status, 0);
    // Deleting a value that is already gone is an error on the command line, unlike in an imported
    // file, where it is passed over.
    EXPECT_EQ(Run({"delete", "HKLM\\Software\\T", "Present"}).status, 1);
}

} // namespace
