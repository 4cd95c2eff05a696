// Files opened for writing without following a link.

#include "krx_plain_file.h"

namespace
{
// A file that is what its name says: not a reparse point, and reachable
// under this one name only.
bool isPlainFile(HANDLE hFile)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    return ::GetFileInformationByHandle(hFile, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           info.nNumberOfLinks == 1;
}
}  // namespace

CKRXScopedFile krxOpenPlainFile(const wchar_t* szPath, DWORD dwShareMode, DWORD dwDisposition, bool& bExisted)
{
    CKRXScopedFile file(::CreateFileW(szPath, GENERIC_WRITE, dwShareMode, nullptr, dwDisposition,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isValid())
        return file;
    const bool bFound = ::GetLastError() == ERROR_ALREADY_EXISTS || dwDisposition == OPEN_EXISTING ||
                        dwDisposition == TRUNCATE_EXISTING;
    if (!isPlainFile(file.get()))
    {
        file.reset();
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return file;
    }
    bExisted = bFound;
    return file;
}
