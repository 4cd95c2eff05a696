// The module name a record carries comes from the running program's full
// path, and a program whose path is too long for the log's module-name rule
// logs nothing. Checked with copies of a small program that raises one
// library failure, each started as a process of its own.

#include "diaglog_fixture.h"

namespace
{
// Runs the program and answers its exit code (0xFFFFFFFF when it did not run).
DWORD runProgram(const std::wstring& path)
{
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return 0xFFFFFFFF;
    ::WaitForSingleObject(process.hProcess, 30000);
    DWORD dwCode = 0xFFFFFFFF;
    ::GetExitCodeProcess(process.hProcess, &dwCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return dwCode;
}

struct ModulePathCase
{
    std::size_t cchPath;  // full path of the copy, in characters
    wchar_t chName;       // its file name is made of this character
    bool logged;
};

TEST_F(DiagLogTest, ProgramPathOf128CharactersOrMoreIsNotLoggable)
{
    const ModulePathCase kCases[] = {
        {70, L's', true},
        {127, L'a', true},
        {128, L'b', false},
        {129, L'c', false},
        {200, L'd', false},
    };
    const std::wstring source = krxtest::binDir() + L"\\first_failure.exe";
    std::size_t cLines = 0;
    for (const ModulePathCase& c : kCases)
    {
        const std::wstring prefix = folder() + L"\\";
        ASSERT_GT(c.cchPath, prefix.size() + 5);
        const std::wstring name(c.cchPath - prefix.size() - 4, c.chName);
        const std::wstring copy = prefix + name + L".exe";
        ASSERT_EQ(copy.size(), c.cchPath);
        ASSERT_TRUE(::CopyFileW(source.c_str(), copy.c_str(), FALSE)) << c.cchPath;

        // The program's failure leaves ERROR_ACCESS_DENIED behind when it ran.
        EXPECT_EQ(runProgram(copy), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.cchPath;
        const std::vector<std::wstring> written = lines();
        if (c.logged)
        {
            ASSERT_EQ(written.size(), cLines + 1) << c.cchPath;
            EXPECT_EQ(afterTime(written.back()).find(L"<EXCEPTION_BAD> <" + name + L"> <CKRXWCharString::find> "),
                      0u)
                << c.cchPath << ": " << narrow(written.back());
            ++cLines;
        }
        else
        {
            EXPECT_EQ(written.size(), cLines) << c.cchPath << " characters must not be loggable";
        }
    }
}
}  // namespace
