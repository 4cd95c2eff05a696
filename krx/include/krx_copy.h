#pragma once
// The library's one checked copy of a value: a buffer, a string, a list, or
// any other element type.
//
// The buffer, the string and the list report a copy they cannot make (no
// memory) through their copyFrom operation; their assignment operators only
// leave the target empty, which a caller cannot tell from a copy of an empty
// source. Every copy whose success matters goes through krxCopy (or
// krxCopyOrThrow) instead of an assignment:
//
//   CKRXWCharString name;
//   if (!krxCopy(name, source)) return false;   // source is not in name
//
// Other element types (plain values, the registry's records) report a
// failed copy by throwing from their assignment; for them krxCopy is that
// assignment.

#include <type_traits>
#include <utility>

#include "krx_exceptions.h"

namespace krx_detail
{

// Whether U has bool copyFrom(const U&): the buffer (and the string through
// it) and the list.
template <class U, class = void>
struct HasCheckedCopy : std::false_type
{
};
template <class U>
struct HasCheckedCopy<U, std::void_t<decltype(std::declval<U&>().copyFrom(std::declval<const U&>()))>>
    : std::true_type
{
};

}  // namespace krx_detail

// Makes target a copy of source. True when it is one. For the buffer, the
// string and the list: false when the copy could not be made (the cause is
// logged by them), target then unchanged. For other types the assignment
// target = source, whose failures are its exceptions (they pass through);
// true when it returns. Copying a value onto itself changes nothing (true).
template <class T>
bool krxCopy(T& target, const T& source)
{
    if (&target == &source)
        return true;
    if constexpr (krx_detail::HasCheckedCopy<T>::value)
    {
        return target.copyFrom(source);
    }
    else
    {
        target = source;
        return true;
    }
}

// krxCopy for places that report failures by throwing: a copy that could
// not be made throws CKRXMemAllocException (szStorageName, szClassName,
// "operator="), logged when thrown; target is then unchanged for the
// buffer, the string and the list.
template <class T>
void krxCopyOrThrow(T& target, const T& source, const wchar_t* szStorageName, const wchar_t* szClassName)
{
    if (!krxCopy(target, source))
        throw CKRXMemAllocException(szStorageName, szClassName, L"operator=", KRX_HERE);
}
