// The vocabulary of a dispatch call: member identifiers, the three ways to
// invoke a member, and the status codes a failed call reports.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>

using DISPID = LONG;
using HRESULT = LONG;

namespace zk3x::automation {

// The invoke flags of OLE automation, with their numbers.
enum class InvokeKind : std::uint8_t {
    Method = 1,      // DISPATCH_METHOD
    PropertyGet = 2, // DISPATCH_PROPERTYGET
    PropertyPut = 4, // DISPATCH_PROPERTYPUT
};

bool IsKnownInvokeKind(std::uint8_t code);
const char* InvokeKindName(InvokeKind kind);

// Status codes, with the values automation gives them, so that a log line
// with a code means what a reader of Windows logs expects.
namespace status {
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kFail = 0x80004005;               // E_FAIL
inline constexpr std::uint32_t kUnexpected = 0x8000FFFF;         // E_UNEXPECTED
inline constexpr std::uint32_t kMemberNotFound = 0x80020003;     // DISP_E_MEMBERNOTFOUND
inline constexpr std::uint32_t kTypeMismatch = 0x80020005;       // DISP_E_TYPEMISMATCH
inline constexpr std::uint32_t kException = 0x80020009;          // DISP_E_EXCEPTION
inline constexpr std::uint32_t kOverflow = 0x8002000A;           // DISP_E_OVERFLOW
inline constexpr std::uint32_t kBadParamCount = 0x8002000E;      // DISP_E_BADPARAMCOUNT
inline constexpr std::uint32_t kDisconnected = 0x80010108;       // RPC_E_DISCONNECTED
inline constexpr std::uint32_t kClassNotRegistered = 0x80040154; // REGDB_E_CLASSNOTREG
inline constexpr std::uint32_t kServerExecFailure = 0x80080005;  // CO_E_SERVER_EXEC_FAILURE
inline constexpr std::uint32_t kVersionMismatch = 0x8001011B;    // RPC_E_VERSION_MISMATCH
} // namespace status

} // namespace zk3x::automation
