#pragma once
// The two entry points of the registry text format that the registry key
// calls for exportKey(file, KRX_REG_EXPORT_TEXT_FORMAT, ...) and
// importKey(file, KRX_REG_IMPORT_TEXT_FORMAT).
//
// They are declared here, in the registry's own layer, and defined with the
// format itself (krx_registry_file.cpp among the system services, since the
// format needs the INI file and folder classes); krx_registry_file.h
// describes the file and both operations in full. The key's exportKey and
// importKey are virtual, so any program that makes a registry key or value
// links them and the format with them. A program built without the format
// (the shipped installer, see krx/CMakeLists.txt) links
// krx_registry_text_format_absent.cpp instead: there both log a bad
// argument ("ulFormat" / "ulFlags", "the registry text format is not
// available", class CKRXRegistryKey) and answer false.

#include <windows.h>

#include "krx_wchar_string.h"

// Writes (root, keyPath) and its subtree into the file:
// CKRXRegistryFile(szFileName).exportKey(root, keyPath, bDeleteFirst).
bool krxExportRegistryFile(HKEY root, const CKRXWCharString& keyPath, const CKRXWCharString& szFileName,
                           bool bDeleteFirst);

// Writes every section of the file into the registry. Never throws; false
// (logged) when a key or value cannot be written.
bool krxImportRegistryFile(const CKRXWCharString& szFileName);
