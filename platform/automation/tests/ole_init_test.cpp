/*
 * Runs one ordered table of COM and OLE start and end calls on the test thread, comparing the
 * result and both counts after each. The counts carry over from row to row, so a row added or
 * moved changes what the later ones must expect. A second thread then starts OLE while the first
 * still holds the free model.
 */
#include "platform/automation/ole_init.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using zk3x::automation::ComInitCount;
using zk3x::automation::OleInitCount;

TEST(OleInit, CallsCountPerThreadAndRefuseTheOtherModel) {
    struct Step {
        const char* what;
        HRESULT (*call)();
        HRESULT result;
        int com;
        int ole;
    } steps[] = {
        {"OLE first", [] { return OleInitialize(nullptr); }, S_OK, 1, 1},
        {"OLE again", [] { return OleInitialize(nullptr); }, S_FALSE, 2, 2},
        {"apartment again", [] { return CoInitialize(nullptr); }, S_FALSE, 3, 2},
        {"the free model", [] { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); },
         RPC_E_CHANGED_MODE, 3, 2},
        {"reserved not null",
         [] {
             static int reserved;
             return CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED);
         },
         E_INVALIDARG, 3, 2},
        {"unknown flags", [] { return CoInitializeEx(nullptr, 0x100); }, E_INVALIDARG, 3, 2},
        {"down",
         [] {
             // Balances the two OLE starts and the one CoInitialize, bringing com from 3 and ole
             // from 2 down to 0. The refused calls in between added nothing to undo.
             OleUninitialize();
             OleUninitialize();
             CoUninitialize();
             return S_OK;
         },
         S_OK, 0, 0},
        {"unbalanced ends change nothing",
         [] {
             OleUninitialize();
             CoUninitialize();
             return S_OK;
         },
         S_OK, 0, 0},
        {"free model after the end", [] { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); },
         S_OK, 1, 0},
        {"OLE needs the apartment", [] { return OleInitialize(nullptr); }, RPC_E_CHANGED_MODE, 1,
         0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), step.result) << step.what;
        EXPECT_EQ(ComInitCount(), step.com) << step.what;
        EXPECT_EQ(OleInitCount(), step.ole) << step.what;
    }
    // Another thread starts from nothing, in any model.
    HRESULT other = E_INVALIDARG;
    // The join comes before other is read, so the two threads never touch it at once.
    std::thread([&] {
        other = OleInitialize(nullptr);
        OleUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    // Ends the free model start from the table, the one call still open on this thread.
    CoUninitialize();
    EXPECT_EQ(ComInitCount(), 0);
}

} // namespace
