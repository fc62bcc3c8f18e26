// A program with the control panel's kind of application object: the
// framework application with the localiser as its second base, one global
// object, so the localiser is built during static initialisation and torn
// down at exit. It prints text 151 as looked up during static
// initialisation and again in InitInstance, the language count and the
// current language, then ends.
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/wide_string.h"
#include "platform/ui/framework/win_app.h"

#include <cstdio>
#include <string>

namespace {

std::string early;

class CLocalizeCheckApp : public CWinApp, public CQVLocalize {
public:
    BOOL InitInstance() override {
        const std::string text = zk3x::base::ToUtf8(GetString(151));
        std::printf("%s\n%s\n%d\n%04x\n", early.c_str(), text.c_str(), GetLanguageCount(),
                    static_cast<unsigned>(GetLanguage()));
        std::fflush(stdout);
        return FALSE;
    }
};

CLocalizeCheckApp theApp;
// Defined after the application object in this file, so made after it:
// a language file read before main().
const bool lookedUpEarly = [] {
    early = zk3x::base::ToUtf8(theApp.GetString(151));
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
