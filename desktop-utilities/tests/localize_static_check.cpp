// A program with the control panel's kind of application object: the
// framework application with the localiser as its second base, one global
// object, so the localiser is built during static initialisation and torn
// down at exit. It prints text 151, the language count and the current
// language, then ends.
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/wide_string.h"
#include "platform/ui/framework/win_app.h"

#include <cstdio>
#include <string>

namespace {

class CLocalizeCheckApp : public CWinApp, public CQVLocalize {
public:
    BOOL InitInstance() override {
        const std::string text = zk3x::base::ToUtf8(GetString(151));
        std::printf("%s\n%d\n%04x\n", text.c_str(), GetLanguageCount(),
                    static_cast<unsigned>(GetLanguage()));
        std::fflush(stdout);
        return FALSE;
    }
};

CLocalizeCheckApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
