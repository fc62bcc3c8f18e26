// ISornaFWService, the server's one dispatch interface, as its type library
// describes it: the identifiers of the class, interface and library, and
// every member with its DISPID, kind, argument and result types. The
// server's automation object and every client (the panels, zk3xctl) take
// the interface from here.
//
// Including this header also makes the class known to the client program:
// a client that finds the ProgID unregistered starts ZK3xService from its
// own folder.
#pragma once

#include "platform/automation/class_registration.h"
#include "platform/automation/member_signature.h"

#include <cstdint>

namespace SornaFWServiceInterface {

using zk3x::automation::InvokeKind;
using zk3x::automation::MemberSignature;
using zk3x::automation::VarType;

inline constexpr char kProgId[] = "ZK3XFW.Service";
// The class of the automation object (CSornaFWServiceDoc).
inline constexpr CLSID kClsid = {
    0xC573B3CB, 0x731E, 0x49ED, {0x9A, 0x6B, 0xC0, 0xB2, 0x07, 0x46, 0xE0, 0x78}};
inline constexpr IID kInterfaceId = {
    0x2A96FCAC, 0x5AF9, 0x4CA9, {0xBC, 0x01, 0x3C, 0x63, 0x28, 0xE0, 0x40, 0x9C}};
inline constexpr GUID kTypeLibId = {
    0xD3B88DA4, 0xDE9C, 0x47BC, {0xA8, 0x1C, 0xE4, 0x03, 0xA4, 0xE0, 0xEC, 0x58}};
inline constexpr WORD kTypeLibMajor = 1;
inline constexpr WORD kTypeLibMinor = 0;
inline constexpr char kTypeLibName[] = "SornaFWService";
inline constexpr char kInterfaceName[] = "ISornaFWService";
// The document template's registry name, which names the ProgID and class.
inline constexpr char kClassDescription[] = "ZK3XFW.Service";
// The server program, looked for beside a client when nothing is registered.
inline constexpr char kServerProgram[] = "ZK3xService";

inline zk3x::automation::ClassRegistration Registration() {
    zk3x::automation::ClassRegistration r;
    r.progId = kProgId;
    r.clsid = kClsid;
    r.description = kClassDescription;
    r.typeLib = kTypeLibId;
    r.typeLibMajor = kTypeLibMajor;
    r.typeLibMinor = kTypeLibMinor;
    r.typeLibName = kTypeLibName;
    r.interfaceId = kInterfaceId;
    r.interfaceName = kInterfaceName;
    r.serverProgram = kServerProgram;
    return r;
}

inline const bool kKnownToThisProgram = (zk3x::automation::AddKnownClass(Registration()), true);

namespace Dispid {
inline constexpr DISPID SetNotificationHandle = 1;
inline constexpr DISPID GetNumDevices = 2;
inline constexpr DISPID GetHandle = 3;
inline constexpr DISPID GetFamilyID = 4;
inline constexpr DISPID SampleRate = 5;
inline constexpr DISPID Level = 6;
inline constexpr DISPID Mute = 7;
inline constexpr DISPID SourceForOutXX = 8;
inline constexpr DISPID Gain = 9;
inline constexpr DISPID SR12Out34Routing = 10;
inline constexpr DISPID SetASIOBuffersize = 11;
inline constexpr DISPID GetASIOBufferSettings = 12;
inline constexpr DISPID ClockSource = 13;
inline constexpr DISPID Terminate = 14;
inline constexpr DISPID GetFWVersion = 15;
inline constexpr DISPID GetStreamstate = 16;
inline constexpr DISPID GetStreamformat = 17;
inline constexpr DISPID MicPreamp = 18;
inline constexpr DISPID MixerOut = 19;
inline constexpr DISPID MixerWavePlay = 20;
inline constexpr DISPID ExternalClock = 21;
inline constexpr DISPID ChannelStatus = 22;
inline constexpr DISPID GetStreamState2 = 23;
inline constexpr DISPID StandaloneMode = 24;
inline constexpr DISPID DigitalOutMode = 25;
inline constexpr DISPID GetMicADATMode = 26;
inline constexpr DISPID ForceSampleRate = 27;
inline constexpr DISPID StoreMixerSettings = 28;
inline constexpr DISPID MidiRemoteChannel = 29;
inline constexpr DISPID MidiControlForCntrlXX = 30;
inline constexpr DISPID DefaultRoutingForOutXX = 31;
inline constexpr DISPID GetSyncState = 32;
inline constexpr DISPID SR12AnalogMono = 33;
} // namespace Dispid

// Bit 28 of a LineID on a Level write: the write is one side of a linked pair.
inline constexpr std::uint32_t kPairFlag = 0x10000000u;

// Notifications: WM_COPYDATA sent to the window a client registered, with
// the kind as wParam and as dwData, and this 8-byte block as data.
struct NotificationPayload {
    std::uint32_t device; // the unit's handle, 0 for server-wide events
    std::uint32_t value;
};
static_assert(sizeof(NotificationPayload) == 8);

namespace Notify {
inline constexpr DWORD DeviceList = 0; // value: one of the DeviceList* below
inline constexpr DWORD POWER = 1;      // never sent
inline constexpr DWORD STREAM_STATUS = 2;
inline constexpr DWORD OutputLevels = 3; // value carries nothing
inline constexpr DWORD MASTERMUTE = 4;   // value carries nothing
inline constexpr DWORD STREAM_FORMAT = 5;
inline constexpr DWORD SYNC_STATUS = 7;

inline constexpr DWORD kUnitArrived = 0;
inline constexpr DWORD kInterfaceRemoved = 2;
inline constexpr DWORD kUnitRemoved = 3;
inline constexpr DWORD kServerTerminating = 4;
} // namespace Notify

namespace detail {
constexpr VarType UI4 = VarType::UI4;
constexpr VarType I4 = VarType::I4;
constexpr VarType I1 = VarType::I1;
constexpr VarType OUT = VarType::ByRefUI4;
constexpr VarType NONE = VarType::Empty;
constexpr InvokeKind METHOD = InvokeKind::Method;
constexpr InvokeKind GET = InvokeKind::PropertyGet;
constexpr InvokeKind PUT = InvokeKind::PropertyPut;
} // namespace detail

// Every member, in DISPID order; a property has a get and a put row.
// Arguments in declaration order, a put's value last.
inline constexpr MemberSignature kMembers[] = {
    // clang-format off
    {1, detail::METHOD, "SetNotificationHandle", detail::UI4, 1, {detail::UI4}, {"Handle"}},
    {2, detail::METHOD, "GetNumDevices", detail::UI4, 0, {}, {}},
    {3, detail::METHOD, "GetHandle", detail::UI4, 1, {detail::UI4}, {"Index"}},
    {4, detail::METHOD, "GetFamilyID", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {5, detail::GET, "SampleRate", detail::UI4, 0, {}, {}},
    {5, detail::PUT, "SampleRate", detail::NONE, 1, {detail::UI4}, {"Hz"}},
    {6, detail::GET, "Level", detail::I4, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "LineID"}},
    {6, detail::PUT, "Level", detail::NONE, 3, {detail::UI4, detail::UI4, detail::I4}, {"DeviceHandle", "LineID", "dB"}},
    {7, detail::GET, "Mute", detail::I1, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "LineID"}},
    {7, detail::PUT, "Mute", detail::NONE, 3, {detail::UI4, detail::UI4, detail::I1}, {"DeviceHandle", "LineID", "Mute"}},
    {8, detail::GET, "SourceForOutXX", detail::UI4, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "DestID"}},
    {8, detail::PUT, "SourceForOutXX", detail::NONE, 3, {detail::UI4, detail::UI4, detail::UI4}, {"DeviceHandle", "DestID", "Source"}},
    {9, detail::GET, "Gain", detail::I4, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "LineID"}},
    {9, detail::PUT, "Gain", detail::NONE, 3, {detail::UI4, detail::UI4, detail::I4}, {"DeviceHandle", "LineID", "dB"}},
    {10, detail::GET, "SR12Out34Routing", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {10, detail::PUT, "SR12Out34Routing", detail::NONE, 2, {detail::UI4, detail::I4}, {"DeviceHandle", "Routing"}},
    {11, detail::METHOD, "SetASIOBuffersize", detail::UI4, 1, {detail::UI4}, {"Buffersize"}},
    {12, detail::METHOD, "GetASIOBufferSettings", detail::UI4, 3, {detail::OUT, detail::OUT, detail::OUT}, {"StepSize", "CurrentSize", "CurrentSampleSize"}},
    {13, detail::GET, "ClockSource", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {13, detail::PUT, "ClockSource", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Source"}},
    {14, detail::METHOD, "Terminate", detail::NONE, 0, {}, {}},
    {15, detail::METHOD, "GetFWVersion", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {16, detail::METHOD, "GetStreamstate", detail::I1, 1, {detail::UI4}, {"DeviceHandle"}},
    {17, detail::METHOD, "GetStreamformat", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {18, detail::GET, "MicPreamp", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {18, detail::PUT, "MicPreamp", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {19, detail::GET, "MixerOut", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {19, detail::PUT, "MixerOut", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {20, detail::GET, "MixerWavePlay", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {20, detail::PUT, "MixerWavePlay", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {21, detail::GET, "ExternalClock", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {21, detail::PUT, "ExternalClock", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {22, detail::GET, "ChannelStatus", detail::UI4, 0, {}, {}},
    {22, detail::PUT, "ChannelStatus", detail::NONE, 1, {detail::UI4}, {"Value"}},
    {23, detail::METHOD, "GetStreamState2", detail::I1, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "StreamMask"}},
    {24, detail::GET, "StandaloneMode", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {24, detail::PUT, "StandaloneMode", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {25, detail::GET, "DigitalOutMode", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {25, detail::PUT, "DigitalOutMode", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Value"}},
    {26, detail::METHOD, "GetMicADATMode", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {27, detail::METHOD, "ForceSampleRate", detail::UI4, 1, {detail::UI4}, {"SampleRate"}},
    {28, detail::METHOD, "StoreMixerSettings", detail::NONE, 1, {detail::UI4}, {"DeviceHandle"}},
    {29, detail::GET, "MidiRemoteChannel", detail::I1, 1, {detail::UI4}, {"DeviceHandle"}},
    {29, detail::PUT, "MidiRemoteChannel", detail::NONE, 2, {detail::UI4, detail::I1}, {"DeviceHandle", "Channel"}},
    {30, detail::GET, "MidiControlForCntrlXX", detail::I1, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "ControlID"}},
    {30, detail::PUT, "MidiControlForCntrlXX", detail::NONE, 3, {detail::UI4, detail::UI4, detail::I1}, {"DeviceHandle", "ControlID", "Control"}},
    {31, detail::GET, "DefaultRoutingForOutXX", detail::UI4, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "ControlID"}},
    {31, detail::PUT, "DefaultRoutingForOutXX", detail::NONE, 3, {detail::UI4, detail::UI4, detail::UI4}, {"DeviceHandle", "ControlID", "Source"}},
    {32, detail::METHOD, "GetSyncState", detail::I1, 1, {detail::UI4}, {"DeviceHandle"}},
    {33, detail::GET, "SR12AnalogMono", detail::UI4, 1, {detail::UI4}, {"DeviceHandle"}},
    {33, detail::PUT, "SR12AnalogMono", detail::NONE, 2, {detail::UI4, detail::UI4}, {"DeviceHandle", "Mono"}},
    // clang-format on
};

// The member's row, or null when the interface has no such member.
inline const MemberSignature* FindMember(DISPID dispid, InvokeKind kind) {
    return zk3x::automation::FindMember(kMembers, dispid, kind);
}

} // namespace SornaFWServiceInterface
