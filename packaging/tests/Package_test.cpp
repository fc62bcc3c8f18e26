// The Debian package of the installation: built by cpack from this build,
// named as Debian expects, and holding the installation under /usr (the
// programs, launchers, data, desktop files and manuals) and nothing of the
// build's own.
#include "packaging/tests/InstallTestSupport.h"

#include <algorithm>
#include <sstream>

namespace install_test {
namespace {

TEST(DebianPackage, HoldsTheInstallationUnderUsr) {
    char pattern[] = "/tmp/zk3x-package-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path out = pattern;
    // Removes the folder however the test ends, as a failed ASSERT returns early; the error_code
    // overload keeps the destructor from throwing.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{out};
    // Only the output is captured, so the shell appends the exit status to it; the semicolon makes
    // echo run after a failure too.
    const std::string log = desktop::CommandOutput(
        "cd " + Quoted(ZK3X_BUILD_DIR_FOR_TESTS) + " && " + Quoted(ZK3X_CPACK_FOR_TESTS) +
        " -G DEB -B " + Quoted(out) + " 2>&1; echo status=$?");
    ASSERT_NE(log.find("status=0"), std::string::npos) << log;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << log;
    EXPECT_EQ(deb.filename().string().rfind("zk3x_", 0), 0u) << deb;

    std::istringstream listing(desktop::CommandOutput("dpkg-deb -c " + Quoted(deb)));
    std::vector<std::string> paths;
    // Each listing line has mode, owner, size and time before the name. The name starts after the
    // first " ./", and at + 1 drops just the space, leaving for example "./usr/bin/zk3xctl".
    for (std::string line; std::getline(listing, line);) {
        const auto at = line.find(" ./");
        if (at != std::string::npos)
            paths.push_back(line.substr(at + 1));
    }
    // Compares whole entries, so a path that is only the beginning of a longer one does not count
    // as present.
    auto has = [&](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    for (const char* path :
         {"./usr/bin/ZK3xService", "./usr/bin/ZK32CP", "./usr/bin/zk3xctl", "./usr/bin/zk3xreg",
          "./usr/bin/zk32cp", "./usr/bin/zk3x-asio", "./usr/lib/zk3x/zk3x-launch.sh",
          "./usr/lib/zk3x/common-files/KORVEL/ZK3X/common/ZK3XAsio",
          "./usr/share/zk3x/Skinz/background.bmp", "./usr/share/zk3x/Skinz/noppi.bmp",
          "./usr/share/zk3x/backgroundasio.bmp",
          "./usr/share/applications/com.korvel.zk32cp.desktop",
          "./usr/share/icons/hicolor/48x48/apps/zk32cp.png",
          "./usr/share/metainfo/com.korvel.zk32cp.metainfo.xml", "./usr/share/man/man1/zk32cp.1"})
        EXPECT_TRUE(has(path)) << path;
    // The root entry "./" is the one path allowed outside ./usr/. The word checks match anywhere
    // in a path, so even an installed file named "latest" would fail here.
    for (const std::string& path : paths) {
        EXPECT_EQ(path.rfind("./usr/", 0) == 0 || path == "./", true) << path;
        EXPECT_EQ(path.find("test"), std::string::npos) << path;
        EXPECT_EQ(path.find("gallery"), std::string::npos) << path;
    }
    EXPECT_EQ(desktop::CommandOutput("dpkg-deb -f " + Quoted(deb) + " Package"), "zk3x\n");
    // The libraries the programs load only to open a display are named too.
    const std::string depends = desktop::CommandOutput("dpkg-deb -f " + Quoted(deb) + " Depends");
    // Searched as substrings because a dependency may carry a version condition after its name.
    for (const char* library : {"libx11-6", "libxext6", "libsqlite3-0", "libfreetype6"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
}

} // namespace
} // namespace install_test
