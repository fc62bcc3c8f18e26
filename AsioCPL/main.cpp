// ZK3XAsio: the ASIO latency panel.
#include "AsioCPL/AsioCPLApp.h"

namespace {
CAsioCPLApp theApp;
} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
