// The client side of an automation object, in the role of the framework's
// dispatch driver: create the object by ProgID (which connects to the
// server, starting it when needed), call its members by DISPID with typed
// arguments, release it.
//
// Without an object every call is skipped and a query returns 0. With one,
// a call that the server fails, or a server that goes away, raises
// DispatchError. Calls wait for their answer without a time-out of their
// own; while they wait, messages that other processes send to this thread's
// windows (the server's notifications) are handled.
//
//   DispatchDriver service;
//   if (service.CreateDispatch("ZK3XFW.Service")) {
//       DWORD count = service.Call<DWORD>(2);                     // method
//       LONG level = service.GetProperty<LONG>(6, handle, line);  // property get
//       service.SetProperty(6, handle, line, LONG{-20});          // put: value last
//       DWORD step, size, samples;
//       service.Call<DWORD>(12, &step, &size, &samples);          // outputs
//   }
#pragma once

#include "platform/automation/dispatch_error.h"
#include "platform/automation/dispatch_types.h"
#include "platform/automation/unique_fd.h"
#include "platform/automation/variant.h"
#include "platform/automation/wire_protocol.h"
#include "platform/window/event_loop.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zk3x::automation {

class DispatchDriver {
public:
    DispatchDriver() = default;
    ~DispatchDriver();
    DispatchDriver(DispatchDriver&& other) noexcept;
    DispatchDriver& operator=(DispatchDriver&& other) noexcept;
    DispatchDriver(const DispatchDriver&) = delete;
    DispatchDriver& operator=(const DispatchDriver&) = delete;

    // Creates a new object of the class registered under the ProgID. False
    // when the class is unknown or its server could not be reached or
    // started; LastCreateStatus() tells which.
    bool CreateDispatch(std::string_view progId);
    bool CreateDispatch(const CLSID& clsid);
    // Releases the object (the server destroys it). Safe without one.
    void ReleaseDispatch();
    bool IsDispatched() const { return fd_.Valid(); }
    std::uint32_t LastCreateStatus() const { return createStatus_; }

    // The general call. Arguments in declaration order; outputs (ByRefUI4)
    // get the values the server wrote. The result is converted to
    // `resultType` (Empty: none). Without an object: returns 0 of that type.
    Variant InvokeHelper(DISPID dispid, InvokeKind kind, VarType resultType,
                         std::span<Variant> args);

    // Typed calls. Arguments: std::uint32_t (UI4), std::int32_t (I4),
    // std::int8_t (I1), std::uint32_t* (an output, PTR(UI4)). Results:
    // void, std::uint32_t, std::int32_t, std::int8_t.
    template <class R = void, class... A> R Call(DISPID dispid, A... args) {
        return Typed<R>(dispid, InvokeKind::Method, args...);
    }
    template <class R, class... A> R GetProperty(DISPID dispid, A... index) {
        return Typed<R>(dispid, InvokeKind::PropertyGet, index...);
    }
    // The last argument is the value.
    template <class... A> void SetProperty(DISPID dispid, A... indexAndValue) {
        Typed<void>(dispid, InvokeKind::PropertyPut, indexAndValue...);
    }

private:
    template <class T> static constexpr VarType TypeOf() {
        if constexpr (std::is_same_v<T, void>)
            return VarType::Empty;
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            return VarType::UI4;
        else if constexpr (std::is_same_v<T, std::int32_t>)
            return VarType::I4;
        else if constexpr (std::is_same_v<T, std::int8_t>)
            return VarType::I1;
        else if constexpr (std::is_same_v<T, std::uint32_t*>)
            return VarType::ByRefUI4;
        else
            static_assert(sizeof(T) == 0,
                          "dispatch types are uint32_t, int32_t, int8_t, uint32_t*");
    }
    template <class T> static Variant ToVariant(T v) {
        constexpr VarType type = TypeOf<T>();
        if constexpr (type == VarType::ByRefUI4)
            return Variant::OutUI4(v != nullptr ? *v : 0);
        else if constexpr (type == VarType::I1)
            return Variant::FromI1(v);
        else if constexpr (type == VarType::I4)
            return Variant::FromI4(v);
        else
            return Variant::FromUI4(v);
    }
    template <class T> static void WriteBack(T v, const Variant& out) {
        if constexpr (std::is_pointer_v<T>) {
            if (v != nullptr)
                *v = out.AsUI4();
        }
    }
    template <class R, class... A> R Typed(DISPID dispid, InvokeKind kind, A... args) {
        constexpr VarType resultType = TypeOf<R>();
        Variant packed[sizeof...(A) + 1] = {ToVariant(args)...};
        const Variant result =
            InvokeHelper(dispid, kind, resultType, std::span<Variant>(packed, sizeof...(A)));
        std::size_t i = 0;
        (WriteBack(args, packed[i++]), ...);
        if constexpr (resultType == VarType::Empty)
            return;
        else if constexpr (resultType == VarType::UI4)
            return result.AsUI4();
        else if constexpr (resultType == VarType::I4)
            return result.AsI4();
        else
            return result.AsI1();
    }

    // Reads one message into `out`, waiting at most until the deadline
    // (none: for ever). False when the connection broke or the time ran out.
    bool Receive(const std::chrono::steady_clock::time_point* deadline, wire::Message& out);
    [[noreturn]] void Broken();
    // Closes the connection (its wait entry first).
    void Disconnect();

    UniqueFd fd_;
    window::FdWaitEntry waitEntry_;
    bool broken_ = false;
    std::uint32_t nextCall_ = 1;
    std::uint32_t createStatus_ = 0;
    wire::FrameReader reader_;
    // Answers that arrived while a nested call (made from a message handler
    // during a wait) was waiting for its own.
    std::map<std::uint32_t, wire::Result> early_;
};

} // namespace zk3x::automation
