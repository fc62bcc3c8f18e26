/*
 * Hands the words after the program's name to Run and returns its status, or 1 for an unsafe
 * folder.
 */
#include "platform/base/user_dirs.h"
#include "tools/zk3xctl/ctl.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        return zk3x::ctl::Run(args, std::cout, std::cerr);
    } catch (const zk3x::base::UnsafeFolderError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
