// ZK32CP: the control panel of the ZK32.
#include "SornaZ12Cpl/SornaZ12CplApp.h"

namespace {
CSornaZ12CplApp theApp;
} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
