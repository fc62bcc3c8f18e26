// The installation as a user meets it: `cmake --install` into a prefix of
// its own puts every program, launcher and data file in place, with desktop
// entries and metainfo that their validators accept; the launcher's first
// start in an empty home makes the working folder and the server's
// registration, and the panel shows its installed skin; a later start keeps
// what the user changed and mends what an earlier installation left.
#include "packaging/tests/InstallTestSupport.h"

#include <chrono>

namespace install_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServerClass =
    "HKCR\\CLSID\\{C573B3CB-731E-49ED-9A6B-C0B20746E078}\\LocalServer32";

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Installation::Get().Ok()) << Installation::Get().Log();
        prefix = Installation::Get().Prefix();
    }
    fs::path prefix;
};

// The registered command line of the server's class in that user's store.
std::string RegisteredServer(const FreshUser& user, const fs::path& prefix) {
    std::string out;
    desktop::Run(user, prefix / "bin/zk3xreg", {"get", kServerClass}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(InstalledTree, EveryFileIsInItsPlace) {
    const char* programs[] = {"bin/ZK3xService",
                              "bin/ZK32CP",
                              "bin/zk3xctl",
                              "bin/zk3xreg",
                              "bin/zk32cp",
                              "bin/zk3x-asio",
                              "lib/zk3x/common-files/KORVEL/ZK3X/common/ZK3XAsio"};
    for (const char* program : programs)
        EXPECT_TRUE(Executable(prefix / program)) << program;
    std::vector<std::string> files = {"lib/zk3x/zk3x-launch.sh",
                                      "share/zk3x/Skinz/background.bmp",
                                      "share/zk3x/Skinz/backgroundsce.bmp",
                                      "share/zk3x/Skinz/noppi.bmp",
                                      "share/zk3x/Skinz/noppiLo.bmp",
                                      "share/zk3x/backgroundasio.bmp",
                                      "share/zk3x/English.lng",
                                      "share/applications/com.korvel.zk32cp.desktop",
                                      "share/applications/com.korvel.zk3x-asio.desktop",
                                      "share/metainfo/com.korvel.zk32cp.metainfo.xml"};
    for (const char* page : {"ZK3xService", "zk3xctl", "zk3xreg", "zk32cp", "zk3x-asio"})
        files.push_back(std::string("share/man/man1/") + page + ".1");
    for (const char* size : {"16x16", "32x32", "48x48"})
        for (const char* icon : {"zk32cp", "zk3x-asio"})
            files.push_back(std::string("share/icons/hicolor/") + size + "/apps/" + icon + ".png");
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    // Nothing of the build's own (tests, generators, galleries) goes along.
    for (const auto& entry : fs::directory_iterator(prefix / "bin")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ZK3xService" || name == "ZK32CP" || name == "zk3xctl" ||
                    name == "zk3xreg" || name == "zk32cp" || name == "zk3x-asio")
            << name;
    }
}

TEST_F(InstalledTree, DesktopEntriesAndMetainfoPassTheirValidators) {
    struct Check {
        const char* tool;
        std::string arguments;
    };
    const Check checks[] = {
        {"desktop-file-validate",
         Quoted(prefix / "share/applications/com.korvel.zk32cp.desktop") + " " +
             Quoted(prefix / "share/applications/com.korvel.zk3x-asio.desktop")},
        {"appstreamcli",
         "validate --no-net " + Quoted(prefix / "share/metainfo/com.korvel.zk32cp.metainfo.xml")},
    };
    for (const Check& check : checks) {
        if (std::system((std::string("command -v ") + check.tool + " >/dev/null").c_str()) != 0)
            GTEST_SKIP() << check.tool << " is not installed";
        const std::string output = desktop::CommandOutput(
            std::string(check.tool) + " " + check.arguments + " 2>&1; echo status=$?");
        EXPECT_NE(output.find("status=0"), std::string::npos) << check.tool << ":\n" << output;
        EXPECT_EQ(output.find("error"), std::string::npos) << check.tool << ":\n" << output;
    }
}

TEST_F(InstalledTree, FirstStartMakesTheWorkingFolderRegistersTheServerAndShowsTheSkin) {
    FreshUser user;
    UntilTheInstallationIsIdle idle(prefix);
    user.Set("ZK3X_UI", "headless");
    const fs::path snapshot = user.Root() / "sheet.png";
    desktop::Process panel;
    desktop::StartOptions options;
    options.output = user.Root() / "panel.txt";
    options.errors = options.output;
    options.environment = {{"ZK3X_SNAPSHOT", snapshot.string()}};
    ASSERT_TRUE(panel.Start(user, prefix / "bin/zk32cp", {}, options));
    ASSERT_EQ(panel.Wait(60s), 0) << desktop::ReadFile(options.output);

    const fs::path work = user.WorkFolder();
    EXPECT_TRUE(fs::is_directory(work / "Scenes"));
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(work / "Skinz", error), prefix / "share/zk3x/Skinz");
    EXPECT_TRUE(fs::is_regular_file(work / "backgroundasio.bmp"));
    EXPECT_TRUE(fs::is_regular_file(user.Settings())) << "settings under ~/.config";
    EXPECT_EQ(RegisteredServer(user, prefix),
              (prefix / "bin/ZK3xService").string() + " /Automation");

    desktop::Picture sheet, background;
    ASSERT_TRUE(desktop::ReadPng(snapshot, &sheet)) << desktop::ReadFile(options.output);
    ASSERT_TRUE(ReadBmp24(prefix / "share/zk3x/Skinz/background.bmp", &background));
    EXPECT_LT(BestMatchRightOfTheTabs(sheet, background), 2.0);

    // The same program started where there are no skins shows something
    // else in that band: the comparison sees the difference.
    const fs::path bare = user.Root() / "bare";
    fs::create_directories(bare);
    const fs::path plain = user.Root() / "plain.png";
    options.workingDir = bare;
    options.environment = {{"ZK3X_SNAPSHOT", plain.string()}};
    desktop::Process unskinned;
    ASSERT_TRUE(unskinned.Start(user, prefix / "bin/ZK32CP", {}, options));
    ASSERT_EQ(unskinned.Wait(60s), 0) << desktop::ReadFile(options.output);
    desktop::Picture plainSheet;
    ASSERT_TRUE(desktop::ReadPng(plain, &plainSheet));
    EXPECT_GT(BestMatchRightOfTheTabs(plainSheet, background), 4.0);
}

TEST_F(InstalledTree, LaterStartsKeepWhatTheUserMadeAndMendWhatIsStale) {
    FreshUser user;
    UntilTheInstallationIsIdle idle(prefix);
    const fs::path work = user.WorkFolder();
    fs::create_directories(work);
    // The user's own ASIO background and a scene; a link to skins of an
    // installation that has gone; a registration of a server that has gone.
    { std::ofstream(work / "backgroundasio.bmp") << "mine"; }
    fs::create_directories(work / "Scenes");
    { std::ofstream(work / "Scenes" / "live.sce") << "scene"; }
    fs::create_symlink("/nonexistent/zk3x/Skinz", work / "Skinz");
    ASSERT_EQ(desktop::Run(user, prefix / "bin/zk3xreg",
                           {"set", kServerClass, "", "sz", "/nonexistent/ZK3xService /Automation"}),
              0);

    // The ASIO panel's launcher prepares the same folder, started through a
    // link elsewhere (as a user's ~/bin may hold one): it still finds its
    // installation.
    user.Set("ZK3X_UI", "headless");
    const fs::path link = user.Root() / "bin" / "zk3x-asio";
    fs::create_directories(link.parent_path());
    fs::create_symlink(prefix / "bin/zk3x-asio", link);
    desktop::Process asio;
    desktop::StartOptions options;
    options.output = user.Root() / "asio.txt";
    options.errors = options.output;
    options.environment = {{"ZK3X_SNAPSHOT", (user.Root() / "asio.png").string()}};
    ASSERT_TRUE(asio.Start(user, link, {}, options));
    EXPECT_EQ(asio.Wait(60s), 0) << desktop::ReadFile(options.output);
    EXPECT_TRUE(fs::is_regular_file(user.Root() / "asio.png")) << desktop::ReadFile(options.output);

    EXPECT_EQ(desktop::ReadFile(work / "backgroundasio.bmp"), "mine");
    EXPECT_EQ(desktop::ReadFile(work / "Scenes" / "live.sce"), "scene");
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(work / "Skinz", error), prefix / "share/zk3x/Skinz");
    EXPECT_EQ(RegisteredServer(user, prefix),
              (prefix / "bin/ZK3xService").string() + " /Automation");
}

} // namespace
} // namespace install_test
