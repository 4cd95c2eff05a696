#pragma once
// Opening a file for writing without following a link.
//
// A program that runs elevated writes its logs into folders that others may
// be able to write to (the current directory of an installer started from a
// downloads or shared folder, a log folder an administrator configured).
// Someone who plants a link there under the log's name - a symbolic link, a
// junction or a hard link to a system file - would have the program append
// to whatever file the link names. Every such file is opened here instead of
// with a plain CreateFileW:
//
//   bool bExisted = false;
//   CKRXScopedFile file(krxOpenPlainFile(szPath, FILE_SHARE_READ, OPEN_ALWAYS, bExisted));
//   if (!file.isValid())
//       return;                          // not there, not allowed, or a link: write nothing
//
// Logs nothing (the logs use it) and throws nothing.

#include <windows.h>

#include "krx_scoped_handle.h"

// Opens szPath with GENERIC_WRITE, dwShareMode and dwDisposition
// (CreateFileW's), FILE_ATTRIBUTE_NORMAL, and FILE_FLAG_OPEN_REPARSE_POINT,
// so that a reparse point (symbolic link, junction, mount point) is opened
// itself rather than followed. The file is then refused - closed again, an
// empty holder returned with ERROR_CANT_ACCESS_FILE - when it is a reparse
// point or has more than one hard link (GetFileInformationByHandle), or
// when that cannot be asked. bExisted tells whether the file was there
// before (CreateFileW's ERROR_ALREADY_EXISTS); it is written only when a
// file is handed out. A file created by this call is never refused: it is
// new, with one link. An empty holder, with CreateFileW's error, when the
// file cannot be opened.
CKRXScopedFile krxOpenPlainFile(const wchar_t* szPath, DWORD dwShareMode, DWORD dwDisposition, bool& bExisted);
