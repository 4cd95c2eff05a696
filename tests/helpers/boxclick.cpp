// boxclick: runs a program, answers the message boxes it shows and records them.
//
//   boxclick.exe [--cwd DIR] [--timeout MS] --out FILE --click B[,B...] -- PROGRAM [ARGS...]
//
// Each box shown by PROGRAM (a "#32770" dialog owned by its process) is
// recorded in FILE as one UTF-8 line "box<TAB>title<TAB>text", then answered by
// pressing the next button of the --click list (ok, cancel, yes, no, or a
// numeric control ID; the last entry repeats).  When PROGRAM ends, the line
// "exit<TAB>code" follows.  PROGRAM is killed after --timeout (default 30 s),
// which is recorded as "timeout".  Exit code: 0, or 2 for bad usage or a
// program that could not be started.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Options {
    std::wstring cwd;
    std::wstring out;
    std::vector<int> clicks;
    DWORD timeoutMs = 30000;
    std::wstring commandLine;
};

int buttonId(const std::wstring& name) {
    if (name == L"ok") return IDOK;
    if (name == L"cancel") return IDCANCEL;
    if (name == L"yes") return IDYES;
    if (name == L"no") return IDNO;
    return _wtoi(name.c_str());
}

std::vector<int> parseClicks(const std::wstring& list) {
    std::vector<int> ids;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        ids.push_back(buttonId(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return ids;
}

// The command line after "--", taken verbatim from our own command line so that
// quoting reaches the program exactly as the caller wrote it.
std::wstring tailAfterSeparator() {
    const wchar_t* raw = GetCommandLineW();
    const wchar_t* sep = wcsstr(raw, L" -- ");
    return sep ? std::wstring(sep + 4) : std::wstring();
}

bool parseOptions(int argc, wchar_t** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--") {
            o.commandLine = tailAfterSeparator();
            return !o.out.empty() && !o.clicks.empty() && !o.commandLine.empty();
        }
        if (i + 1 >= argc) return false;
        std::wstring v = argv[++i];
        if (a == L"--cwd") o.cwd = v;
        else if (a == L"--out") o.out = v;
        else if (a == L"--click") o.clicks = parseClicks(v);
        else if (a == L"--timeout") o.timeoutMs = static_cast<DWORD>(_wtoi(v.c_str()));
        else return false;
    }
    return false;
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::wstring windowText(HWND h) {
    wchar_t buf[2048] = {};
    GetWindowTextW(h, buf, 2048);
    return buf;
}

std::wstring className(HWND h) {
    wchar_t buf[64] = {};
    GetClassNameW(h, buf, 64);
    return buf;
}

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK findBox(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<BoxSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == s->pid && IsWindowVisible(h) && className(h) == L"#32770") {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// The message text is the static control with the longest text (the icon,
// when there is one, is a static control without text).
BOOL CALLBACK findText(HWND h, LPARAM lp) {
    auto* best = reinterpret_cast<std::wstring*>(lp);
    if (_wcsicmp(className(h).c_str(), L"Static") == 0) {
        std::wstring t = windowText(h);
        if (t.size() > best->size()) *best = t;
    }
    return TRUE;
}

class Recorder {
public:
    explicit Recorder(const std::wstring& path) : m_file(_wfopen(path.c_str(), L"wb")) {}
    ~Recorder() { if (m_file) fclose(m_file); }
    bool ok() const { return m_file != nullptr; }
    void line(const std::string& s) {
        fputs(s.c_str(), m_file);
        fputc('\n', m_file);
        fflush(m_file);
    }
private:
    FILE* m_file;
};

void answerBox(HWND box, int button, Recorder& rec) {
    std::wstring text;
    EnumChildWindows(box, findText, reinterpret_cast<LPARAM>(&text));
    rec.line("box\t" + utf8(windowText(box)) + "\t" + utf8(text));
    HWND btn = GetDlgItem(box, button);
    if (btn) PostMessageW(btn, BM_CLICK, 0, 0);
    else {
        rec.line("nobutton\t" + std::to_string(button));
        PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

int run(const Options& o) {
    Recorder rec(o.out);
    if (!rec.ok()) return 2;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = o.commandLine;
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        o.cwd.empty() ? nullptr : o.cwd.c_str(), &si, &pi)) {
        rec.line("startfailed\t" + std::to_string(GetLastError()));
        return 2;
    }
    CloseHandle(pi.hThread);

    size_t answered = 0;
    HWND last = nullptr;
    DWORD waited = 0;
    while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
        waited += 20;
        if (waited > o.timeoutMs) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
            rec.line("timeout");
            break;
        }
        BoxSearch s = {pi.dwProcessId, nullptr};
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&s));
        if (!s.found || s.found == last) continue;
        // Give the box a moment to finish laying out its controls.
        Sleep(100);
        int button = o.clicks[answered < o.clicks.size() ? answered : o.clicks.size() - 1];
        answerBox(s.found, button, rec);
        last = s.found;
        ++answered;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    rec.line("exit\t" + std::to_string(code));
    CloseHandle(pi.hProcess);
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Options o;
    bool ok = argv && parseOptions(argc, argv, o);
    LocalFree(argv);
    return ok ? run(o) : 2;
}
