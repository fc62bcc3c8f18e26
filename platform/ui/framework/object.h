// The root of the framework's classes, with run-time class tests: whether an
// object is of a class or derived from it (IsKindOf), and the class's name.
// The test needs no declaration in each class: a class is known by its C++
// type, so `p->IsKindOf<CCoolDialog>()` or `p->IsKindOf(RuntimeClassOf<CCoolDialog>())`.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    bool (*m_pfnIsInstance)(const CObject*);
    // Null for a class that can't be made without arguments.
    std::unique_ptr<CObject> (*m_pfnCreateObject)();

    std::unique_ptr<CObject> CreateObject() const {
        return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
    }
};

class CObject {
public:
    virtual ~CObject() = default;

    bool IsKindOf(const CRuntimeClass* runtimeClass) const {
        return runtimeClass != nullptr && runtimeClass->m_pfnIsInstance(this);
    }
    template <class T> bool IsKindOf() const { return dynamic_cast<const T*>(this) != nullptr; }
    // The name of the object's own (most derived) class.
    std::string GetRuntimeClassName() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

namespace zk3x::framework::detail {
std::string Demangle(const char* name);
template <class T> struct RuntimeClassRecord {
    static bool IsInstance(const CObject* object) {
        return dynamic_cast<const T*>(object) != nullptr;
    }
    static std::unique_ptr<CObject> Create() {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            return std::make_unique<T>();
        else
            return nullptr;
    }
    static const CRuntimeClass& Get() {
        static const std::string name = Demangle(typeid(T).name());
        static const CRuntimeClass record{
            name.c_str(), &IsInstance,
            (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) ? &Create : nullptr};
        return record;
    }
};
} // namespace zk3x::framework::detail

template <class T> const CRuntimeClass* RuntimeClassOf() {
    static_assert(std::is_base_of_v<CObject, T>, "run-time classes are classes of CObject");
    return &zk3x::framework::detail::RuntimeClassRecord<T>::Get();
}
