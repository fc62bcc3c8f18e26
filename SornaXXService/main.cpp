// ZK3xService: the automation server of the units. Started by a client's
// creation (/Automation), by the user (registers itself, then serves until
// Terminate), or to register (/Regserver) or unregister (/Unregserver).
#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/base/user_dirs.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // A client that goes away while the server writes to it must not end
    // the server.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        CSornaFWServiceApp app;
        if (!app.InitInstance(argc, argv)) {
            // A start that opened units leaves through the exit path too.
            if (app.UnitListOpened())
                return app.ExitInstance();
            return app.exitCode;
        }
        app.Run();
        return app.ExitInstance();
    } catch (const zk3x::base::UnsafeFolderError& e) {
        // Another user's folder where ours should be: nothing is served.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
