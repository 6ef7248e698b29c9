#pragma once
// Read access to members the controls keep protected: a member pointer taken through a derived
// class names the base's member, so the tests can read what a constructor stored without the
// classes growing getters for them.
#include <atomic>
#include <type_traits>

namespace factorytest {

template <class T>
auto plainValue(const T& member)
{
    if constexpr (requires { member.load(); })
        return member.load();
    else
        return member;
}

} // namespace factorytest

// PEEK(object, Class, member): object's member as Class declares it (Class names the class that
// declares the member or one of its bases).
#define PEEK(object, Class, member)                                                                  \
    ([](const Class& peekTarget) {                                                                   \
        struct PeekAccess : Class {                                                                  \
            static auto get(const Class& c) { return ::factorytest::plainValue(c.*(&PeekAccess::member)); } \
        };                                                                                           \
        return PeekAccess::get(peekTarget);                                                          \
    }(object))
