// The registry text format's entry points for a program built without the
// format (the shipped installer, which never saves or restores a key in
// it): the registry key's text-format branches then answer false, logged,
// instead of carrying the format's writer and reader, which the program
// would link through the key's virtual table whether it used them or not.
// The library built for the tests defines these in krx_registry_file.cpp.

#include "krx_registry_text_format.h"

#include "krx_catch.h"

namespace
{

bool refuse(const wchar_t* szArgName, const wchar_t* szMethod)
{
    try
    {
        throw CKRXBadArgException(szArgName, L"the registry text format is not available", L"CKRXRegistryKey",
                                  szMethod, KRX_HERE);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

}  // namespace

bool krxExportRegistryFile(HKEY, const CKRXWCharString&, const CKRXWCharString&, bool)
{
    return refuse(L"ulFormat", L"exportKey");
}

bool krxImportRegistryFile(const CKRXWCharString&)
{
    return refuse(L"ulFlags", L"importKey");
}
