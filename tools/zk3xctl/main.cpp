/*
 * Passes the arguments after the program name to Run and returns its status.
 */
#include "tools/zk3xctl/ctl.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return zk3x::ctl::Run(args, std::cout, std::cerr);
}
