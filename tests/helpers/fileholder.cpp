// fileholder: keeps a file open without sharing, so that every other attempt
// to open, copy onto, move or delete it fails with a sharing violation.
//
//   fileholder.exe FILE READY_EVENT RELEASE_EVENT [SECONDS]
//   fileholder.exe FILE --while MARKER [SECONDS]
//
// Opens the existing FILE with share mode 0, then sets the named event
// READY_EVENT and holds the file until the named event RELEASE_EVENT is set,
// the process is killed, or SECONDS (default 120) pass.  The caller creates
// both events (manual reset) before starting it.
// The second form is for callers without named events, such as a shell
// script: once FILE is open it creates the file MARKER, and it holds FILE for
// as long as MARKER exists (removing MARKER lets go).  On timeout it removes
// MARKER itself.
// Exit code: 0 released, 1 timed out, 2 bad usage, missing events or a marker
// that cannot be created, 3 the file could not be opened (READY_EVENT is then
// never set, MARKER never created).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { if (m_h) CloseHandle(m_h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
private:
    HANDLE m_h;
};

int hold(const wchar_t* file, const wchar_t* readyName, const wchar_t* releaseName, DWORD seconds) {
    Handle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
    Handle release(OpenEventW(SYNCHRONIZE, FALSE, releaseName));
    if (!ready.get() || !release.get()) return 2;
    Handle held(CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.get()) return 3;
    SetEvent(ready.get());
    return WaitForSingleObject(release.get(), seconds * 1000) == WAIT_OBJECT_0 ? 0 : 1;
}

bool fileExists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int holdWhileMarked(const wchar_t* file, const wchar_t* marker, DWORD seconds) {
    Handle held(CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.get()) return 3;
    {
        Handle created(CreateFileW(marker, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!created.get()) return 2;
    }
    const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
    while (fileExists(marker)) {
        if (GetTickCount64() >= deadline) {
            DeleteFileW(marker);
            return 1;
        }
        Sleep(50);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int code = 2;
    if (argv && (argc == 4 || argc == 5)) {
        const DWORD seconds = argc == 5 ? static_cast<DWORD>(_wtoi(argv[4])) : 120;
        code = lstrcmpW(argv[2], L"--while") == 0 ? holdWhileMarked(argv[1], argv[3], seconds)
                                                   : hold(argv[1], argv[2], argv[3], seconds);
    }
    LocalFree(argv);
    return code;
}
