// A second process for the named-object tests. It creates the object that its
// arguments name, prints the creation's last error, then obeys one command
// per line from standard input and prints each result:
//   base_test_helper mutex NAME             (created initially owned)
//   base_test_helper semaphore NAME INITIAL MAXIMUM
//   release | wait | try | quit
// It ends at "quit" or at the end of its input.
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/wait.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string kind = argv[1];
    HANDLE object = nullptr;
    if (kind == "mutex")
        object = CreateMutexA(nullptr, TRUE, argv[2]);
    else if (kind == "semaphore" && argc >= 5)
        object = CreateSemaphoreA(nullptr, std::atoi(argv[3]), std::atoi(argv[4]), argv[2]);
    std::cout << (object != nullptr ? GetLastError() : 0xFFFFFFFFu) << std::endl;
    if (object == nullptr)
        return 1;

    std::string command;
    while (std::getline(std::cin, command) && command != "quit") {
        if (command == "release") {
            LONG previous = -1;
            const BOOL done =
                kind == "mutex" ? ReleaseMutex(object) : ReleaseSemaphore(object, 1, &previous);
            std::cout << (done ? previous : -2) << std::endl;
        } else if (command == "wait") {
            std::cout << WaitForSingleObject(object, INFINITE) << std::endl;
        } else if (command == "try") {
            std::cout << WaitForSingleObject(object, 0) << std::endl;
        } else {
            std::cout << "?" << std::endl;
        }
    }
    CloseHandle(object);
    return 0;
}
