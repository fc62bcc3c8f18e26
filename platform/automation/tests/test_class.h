// The class that the automation tests serve: its identifiers and members.
#pragma once

#include "platform/automation/class_registration.h"
#include "platform/automation/member_signature.h"

namespace zk3x::automation::test {

// Gives the tests and the test server one shared definition of the served class: identifiers,
// member numbers and signatures. Clients name a member by its number, and TestObject::Invoke looks
// up that number together with the call kind in kTestMembers, then converts the arguments to the
// types listed there. A new member therefore needs a number, a table entry and a case in Invoke.
inline constexpr CLSID kTestClsid = {0x5E1F0A11, 0x2B3C, 0x4D5E, {0x8F, 0x90, 1, 2, 3, 4, 5, 6}};
inline constexpr GUID kTestTypeLib = {0x5E1F0A12, 0x2B3C, 0x4D5E, {0x8F, 0x90, 1, 2, 3, 4, 5, 6}};
inline constexpr IID kTestInterface = {0x5E1F0A13, 0x2B3C, 0x4D5E, {0x8F, 0x90, 1, 2, 3, 4, 5, 6}};
inline constexpr char kTestProgId[] = "ZK3XTest.Server";
// Joined to the test program's own folder, so the server has to be built next to the tests.
inline constexpr char kTestServerProgram[] = "automation_test_server";
inline constexpr char kTestMutex[] = "ZK3XAutomationTestServer";

// Ties the ProgID that drivers connect by to the CLSID whose LocalServer32 key holds the server
// command.
inline ClassRegistration TestRegistration() {
    ClassRegistration r;
    r.progId = kTestProgId;
    r.clsid = kTestClsid;
    r.description = "ZK3XTest.Server";
    r.typeLib = kTestTypeLib;
    r.typeLibName = "TestServer";
    r.interfaceId = kTestInterface;
    r.interfaceName = "ITestServer";
    r.serverProgram = kTestServerProgram;
    return r;
}

namespace dispid {
inline constexpr DISPID SetNotificationHandle = 1;
inline constexpr DISPID GetPid = 2;
inline constexpr DISPID Add = 3;
// One number serves both reading and writing; the call kind picks between the two table entries.
inline constexpr DISPID Value = 4;
inline constexpr DISPID Outputs = 5;
inline constexpr DISPID Fail = 6;
inline constexpr DISPID Fire = 7;     // notification from a worker thread, waits for it
inline constexpr DISPID FireHere = 8; // notification from the main thread
inline constexpr DISPID Crash = 9;    // the server process dies during the call
inline constexpr DISPID Terminate = 10;
inline constexpr DISPID ObjectCount = 11;
inline constexpr DISPID Narrow = 12; // I1 argument and result
} // namespace dispid

// Each entry gives number, call kind, name, result type, argument count, argument types and
// argument names. The count has to match both lists: Outputs has 3, one plain UI4 and two ByRefUI4
// that Invoke writes to. Empty as the result type goes with a case that returns no value.
inline constexpr MemberSignature kTestMembers[] = {
    {dispid::SetNotificationHandle,
     InvokeKind::Method,
     "SetNotificationHandle",
     VarType::UI4,
     1,
     {VarType::UI4},
     {"Handle"}},
    {dispid::GetPid, InvokeKind::Method, "GetPid", VarType::UI4, 0, {}, {}},
    {dispid::Add,
     InvokeKind::Method,
     "Add",
     VarType::I4,
     2,
     {VarType::I4, VarType::I4},
     {"A", "B"}},
    {dispid::Value, InvokeKind::PropertyGet, "Value", VarType::UI4, 0, {}, {}},
    {dispid::Value, InvokeKind::PropertyPut, "Value", VarType::Empty, 1, {VarType::UI4}, {"Value"}},
    {dispid::Outputs,
     InvokeKind::Method,
     "Outputs",
     VarType::UI4,
     3,
     {VarType::UI4, VarType::ByRefUI4, VarType::ByRefUI4},
     {"Fail", "First", "Second"}},
    {dispid::Fail, InvokeKind::Method, "Fail", VarType::Empty, 0, {}, {}},
    {dispid::Fire,
     InvokeKind::Method,
     "Fire",
     VarType::Empty,
     3,
     {VarType::UI4, VarType::UI4, VarType::UI4},
     {"Kind", "Device", "Value"}},
    {dispid::FireHere,
     InvokeKind::Method,
     "FireHere",
     VarType::Empty,
     3,
     {VarType::UI4, VarType::UI4, VarType::UI4},
     {"Kind", "Device", "Value"}},
    {dispid::Crash, InvokeKind::Method, "Crash", VarType::Empty, 0, {}, {}},
    {dispid::Terminate, InvokeKind::Method, "Terminate", VarType::Empty, 0, {}, {}},
    {dispid::ObjectCount, InvokeKind::Method, "ObjectCount", VarType::UI4, 0, {}, {}},
    {dispid::Narrow, InvokeKind::Method, "Narrow", VarType::I1, 1, {VarType::I1}, {"Value"}},
};

} // namespace zk3x::automation::test
