// CKRXDirectory: a folder that can be tested and created level by level.

#include "krx_directory.h"

#include <utility>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_scoped_handle.h"
#include "krx_trace.h"

namespace
{
const wchar_t kClassName[] = L"CKRXDirectory";
const wchar_t kSourceName[] = L"krx_directory";

// The search pattern for a folder path, and whether a pattern was appended
// (the search then looks inside the folder).
bool searchPattern(const CKRXWCharString& path, CKRXWCharString& pattern, bool& bInside)
{
    const unsigned long ulLength = path.getLength();
    if (ulLength == 0)
        return false;
    const wchar_t* pszPath = path.getWideBuffer();
    const wchar_t last = pszPath[ulLength - 1];
    const wchar_t beforeLast = ulLength >= 2 ? pszPath[ulLength - 2] : L'\0';
    const wchar_t* pszAppended = nullptr;
    if (beforeLast == L':' && last == L'\\')
        pszAppended = L"*";       // a drive root, D:\ .
    else if (last == L':')
        pszAppended = L"\\*";     // a bare drive, D:
    else if (last == L'\\')
        pszAppended = L"*";
    bInside = pszAppended != nullptr;
    CKRXWCharString built;
    krxCopyOrThrow(built, path, L"pattern", kClassName);
    if (bInside && !built.appendString(pszAppended))
        throw CKRXMemAllocException(L"pattern", kClassName, L"isValidWindowsDirectory", KRX_HERE);
    pattern = std::move(built);
    return true;
}

// path with a "\\" at its end (appended when it has none). False when the
// copy cannot be made.
bool withFinalBackslash(const CKRXWCharString& path, CKRXWCharString& result)
{
    const unsigned long ulLength = path.getLength();
    const bool bHasOne = ulLength > 0 && path.getWideBuffer()[ulLength - 1] == L'\\';
    CKRXWCharString built;
    if (!built.copyFrom(path) || (!bHasOne && !built.appendString(L"\\")))
        return false;
    result = std::move(built);
    return true;
}

bool isExistingFolder(const CKRXWCharString& path)
{
    CKRXWCharString pattern;
    bool bInside = false;
    if (!searchPattern(path, pattern, bInside))
        return false;
    WIN32_FIND_DATAW found;
    const CKRXScopedFind search(::FindFirstFileW(pattern.getWideBuffer(), &found));
    // A search inside a folder that finds nothing at all says the folder is
    // there: only a drive root can be that empty, and it is still a folder.
    if (!search.isValid() && !(bInside && ::GetLastError() == ERROR_FILE_NOT_FOUND))
        return false;
    const DWORD dwAttributes = ::GetFileAttributesW(path.getWideBuffer());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
}  // namespace

CKRXDirectory::CKRXDirectory(const CKRXWCharString& path)
{
    try
    {
        if (!setDirectoryName(path))
            throw CKRXDirectoryInitException(kClassName, L"CKRXDirectory", KRX_HERE);
    }
    KRX_CATCH_ALL(::GetLastError())
}

CKRXDirectory::~CKRXDirectory()
{
}

bool CKRXDirectory::setDirectoryName(const CKRXWCharString& path)
{
    KRX_TRACE_AT(kClassName, L"setDirectoryName", kSourceName);
    try
    {
        // The name is unchanged when the copy cannot be made.
        krxCopyOrThrow(m_strDirectoryName, path, L"m_strDirectoryName", kClassName);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXDirectory::isValidWindowsDirectory(const CKRXWCharString& path)
{
    KRX_TRACE_AT(kClassName, L"isValidWindowsDirectory", kSourceName);
    try
    {
        return KRX_TRACE_LOGICAL(isExistingFolder(path));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_LOGICAL(false);
}

bool CKRXDirectory::isValidDirectory()
{
    KRX_TRACE_AT(kClassName, L"isValidDirectory", kSourceName);
    return KRX_TRACE_LOGICAL(isValidWindowsDirectory(m_strDirectoryName));
}

bool CKRXDirectory::createDirectory()
{
    KRX_TRACE_AT(kClassName, L"createDirectory", kSourceName);
    try
    {
        if (isValidDirectory() || m_strDirectoryName.getLength() == 0)
            return KRX_TRACE_BOOL(false);
        CKRXWCharString path;
        if (!withFinalBackslash(m_strDirectoryName, path))
            throw CKRXMemAllocException(L"path", kClassName, L"createDirectory", KRX_HERE);
        bool bCreated = false;
        const unsigned long ulLevels = path.getNumOccurrences(L"\\");
        for (unsigned long n = 1; n <= ulLevels; ++n)
        {
            CKRXWCharString level;
            if (!path.getSection(level, L"\\", n, pmFromStart, true))
                return KRX_TRACE_BOOL(false);
            if (isValidWindowsDirectory(level))
                continue;
            if (!::CreateDirectoryW(level.getWideBuffer(), nullptr))
                return KRX_TRACE_BOOL(false);
            bCreated = true;
        }
        return KRX_TRACE_BOOL(bCreated);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}
