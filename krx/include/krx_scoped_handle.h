#pragma once
// CKRXScopedHandle: the one owner of a platform handle, which it releases
// exactly once, on every path out of the scope that holds it.
//
//   CKRXScopedFile file(::CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
//   if (!file.isValid())
//       return false;
//   return ::WriteFile(file.get(), pData, cbData, &cbWritten, nullptr) != FALSE;   // closed here
//
// The traits parameter names the kind of handle:
//
//   struct Traits
//   {
//       typedef <handle type> Handle;
//       static Handle invalid();         // the value that means "no handle"
//       static void close(Handle h);     // releases h; never sees invalid(); must not throw
//   };
//
// The kinds differ in what their acquiring call answers on failure: CreateFileW
// and FindFirstFileW answer INVALID_HANDLE_VALUE, while OpenProcess,
// OpenProcessToken, RegOpenKeyExW and LoadLibraryW answer NULL - and
// INVALID_HANDLE_VALUE is the current process's pseudo-handle, so a process
// handle must never be judged by it. Pick the traits of the call that made
// the handle.
//
// A holder holds at most one handle. It releases it on reset() and on
// destruction, and a move hands it over (the source then holds nothing), so
// the handle is released once, by its last holder. Holders cannot be copied.
// No operation throws.

#include <windows.h>

template <class Traits>
class CKRXScopedHandle
{
public:
    typedef typename Traits::Handle Handle;

    // Holds nothing.
    CKRXScopedHandle() noexcept : m_h(Traits::invalid()) {}
    // Takes ownership of h (which may be the kind's invalid value).
    explicit CKRXScopedHandle(Handle h) noexcept : m_h(h) {}

    CKRXScopedHandle(CKRXScopedHandle&& other) noexcept : m_h(other.release()) {}
    // Releases what this holder held, then takes other's handle.
    CKRXScopedHandle& operator=(CKRXScopedHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    ~CKRXScopedHandle() { reset(); }

    CKRXScopedHandle(const CKRXScopedHandle&) = delete;
    CKRXScopedHandle& operator=(const CKRXScopedHandle&) = delete;

    // Whether a handle is held (the held value is not the kind's invalid value).
    bool isValid() const noexcept { return m_h != Traits::invalid(); }
    // The held handle, or the kind's invalid value. Ownership stays here.
    Handle get() const noexcept { return m_h; }

    // Gives the handle up unreleased; the holder holds nothing afterwards.
    Handle release() noexcept
    {
        const Handle h = m_h;
        m_h = Traits::invalid();
        return h;
    }

    // Releases the held handle, if any, and takes h. Passing the handle
    // already held changes nothing.
    void reset(Handle h = Traits::invalid()) noexcept
    {
        if (h == m_h)
            return;
        const Handle hOld = m_h;
        m_h = h;
        if (hOld != Traits::invalid())
            Traits::close(hOld);
    }

private:
    Handle m_h;
};

// --- The kinds the library holds -------------------------------------------

// A file opened by CreateFileW: INVALID_HANDLE_VALUE when the open failed.
struct CKRXFileHandleTraits
{
    typedef HANDLE Handle;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { ::CloseHandle(h); }
};

// A search begun by FindFirstFileW: INVALID_HANDLE_VALUE when nothing was
// found or the search failed; ended by FindClose.
struct CKRXFindHandleTraits
{
    typedef HANDLE Handle;
    static Handle invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) noexcept { ::FindClose(h); }
};

// A process, thread or token handle (OpenProcess, OpenProcessToken, ...):
// NULL when the call failed.
struct CKRXKernelHandleTraits
{
    typedef HANDLE Handle;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { ::CloseHandle(h); }
};

// A registry key opened or created by RegOpenKeyExW / RegCreateKeyExW.
struct CKRXRegKeyTraits
{
    typedef HKEY Handle;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { ::RegCloseKey(h); }
};

// A library loaded by LoadLibraryW / LoadLibraryExW: NULL when it was not
// loaded; FreeLibrary drops this holder's reference.
struct CKRXModuleTraits
{
    typedef HMODULE Handle;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle h) noexcept { ::FreeLibrary(h); }
};

typedef CKRXScopedHandle<CKRXFileHandleTraits> CKRXScopedFile;
typedef CKRXScopedHandle<CKRXFindHandleTraits> CKRXScopedFind;
typedef CKRXScopedHandle<CKRXKernelHandleTraits> CKRXScopedKernelHandle;
typedef CKRXScopedHandle<CKRXRegKeyTraits> CKRXScopedRegKey;
typedef CKRXScopedHandle<CKRXModuleTraits> CKRXScopedModule;
