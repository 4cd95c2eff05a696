#pragma once
// CKRXDirectory: a folder, named by its path, that can be tested and created
// level by level.
//
//   CKRXDirectory output(L"C:\\ProgramData\\Norvik\\Export\\");
//   if (!output.isValidDirectory() && !output.createDirectory()) ...
//
// Every operation is traced (class "CKRXDirectory", source "krx_directory";
// the two tests with a logical result, the others with a boolean one). No
// operation lets an exception out: failures are logged and give false.
// Paths are local or relative Windows paths with backslashes.

#include "krx_wchar_string.h"

class CKRXDirectory
{
public:
    // setDirectoryName(path). When that fails the object keeps an empty path,
    // after CKRXDirectoryInitException ("CKRXDirectory object failed to
    // initialize") was logged; never throws.
    explicit CKRXDirectory(const CKRXWCharString& path);
    ~CKRXDirectory();

    // Keeps a copy of path (an empty one too). False, the old path kept,
    // when the copy cannot be made (CKRXMemAllocException, logged).
    bool setDirectoryName(const CKRXWCharString& path);

    // Whether path names an existing folder. A drive root ("D:\") and a bare
    // drive ("D:", the drive's current folder) count as folders of that
    // drive. First a search in the folder ("D:\*", "D:\*", "D:\dir\*" for
    // those forms and a path ending in "\"; the path itself otherwise) must
    // not fail for a missing path or device; a search that only finds no
    // entries (an empty drive root has not even "." and "..") does not
    // count against the folder. Then the path's own attributes must be
    // readable and carry FILE_ATTRIBUTE_DIRECTORY. False for an empty path,
    // a file, a missing path and any failure.
    bool isValidWindowsDirectory(const CKRXWCharString& path);

    // isValidWindowsDirectory of this object's path.
    bool isValidDirectory();

    // Creates the folder with every missing level, parent first: for the
    // path with a "\" appended when it has none, each prefix up to and
    // including its n-th "\" (n = 1, 2, ...) that is not a folder yet is
    // created (CreateDirectoryW). False when the folder already exists
    // (nothing is touched), for an empty path, and as soon as one level
    // cannot be created (the levels created before it stay; the last error
    // is that of the failed creation). True when at least one level was
    // created and none failed.
    bool createDirectory();

    const CKRXWCharString& getDirectoryName() const { return m_strDirectoryName; }

    CKRXDirectory(const CKRXDirectory&) = delete;
    CKRXDirectory& operator=(const CKRXDirectory&) = delete;

private:
    CKRXWCharString m_strDirectoryName;
};
