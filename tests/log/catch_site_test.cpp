// The catch-site convention: log an object of the hierarchy once, leave a
// logged one alone, turn anything else into an unhandled-exception record,
// and in constructors throw the init exception afterwards.

#include <stdexcept>
#include <string>

#include "krx_catch.h"
#include "krx_test_support.h"
#include "log_sink_fixture.h"

namespace
{
using CatchSiteTest = LogSinkFixture;

const unsigned long kSiteError = ERROR_NOT_ENOUGH_MEMORY;

// An operation of the library shape: throws what it is told, catches
// everything, returns false on failure.
template <class Thrower>
bool operation(Thrower throwIt, int* piCatchLine)
{
    try
    {
        throwIt();
        return true;
    }
    KRX_CATCH_ALL((*piCatchLine = __LINE__, ::SetLastError(kSiteError), ::GetLastError()))
    return false;
}

TEST_F(CatchSiteTest, UnloggedObjectIsLoggedOnce)
{
    int iLine = 0;
    EXPECT_FALSE(operation([] { throw CKRXBadArgException(L"pArg", L"null", L"CKRXT", L"op", KRX_HERE, 1, false); },
                           &iLine));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_TRUE(RecordTextIs(records()[0].record.message, L"A bad argument was provided ( pArg ). null"));
}

TEST_F(CatchSiteTest, LoggedObjectIsLeftAlone)
{
    int iLine = 0;
    EXPECT_FALSE(operation([] { throw CKRXBadArgException(L"pArg", L"null", L"CKRXT", L"op", KRX_HERE); }, &iLine));
    EXPECT_EQ(records().size(), 1u) << "written at construction only";
}

TEST_F(CatchSiteTest, RefusedObjectIsOfferedAgainAtTheCatchSite)
{
    accepting() = false;
    int iLine = 0;
    EXPECT_FALSE(operation([] { throw CKRXMemAllocException(L"m_pBuffer", L"CKRXBuffer", L"allocate", KRX_HERE); },
                           &iLine));
    EXPECT_EQ(records().size(), 2u);
}

// Thrown with logOnDestroy and no logging at construction: written by the
// catch site and once more when the exception object is destroyed.
TEST_F(CatchSiteTest, LogOnDestroyObjectIsWrittenAtCatchAndAtItsEnd)
{
    int iLine = 0;
    EXPECT_FALSE(operation([] { throw CKRXBufferInitException(L"CKRXBuffer", L"allocate", KRX_HERE, true); }, &iLine));
    ASSERT_EQ(records().size(), 2u);
    EXPECT_TRUE(RecordTextIs(records()[1].record.message, L"Unable to initialize CKRXBuffer"));
}

TEST_F(CatchSiteTest, ForeignExceptionsBecomeUnhandledExceptionRecords)
{
    const struct
    {
        const char* name;
        void (*throwIt)();
    } kForeign[] = {
        {"std::runtime_error", [] { throw std::runtime_error("boom"); }},
        {"int", [] { throw 42; }},
        {"wide string literal", [] { throw L"text"; }},
    };
    for (const auto& c : kForeign)
    {
        records().clear();
        int iLine = 0;
        EXPECT_FALSE(operation(c.throwIt, &iLine)) << c.name;
        ASSERT_EQ(records().size(), 1u) << c.name;
        const CKRXLogRecord& record = records()[0].record;
        EXPECT_EQ(records()[0].outputTypes, KRX_OUTPUT_TEXT);
        EXPECT_EQ(record.level, KRX_LEVEL_EXCEPTION_BAD);
        EXPECT_TRUE(RecordTextIs(record.message, L"An unhandled exception occurred"));
        EXPECT_EQ(record.resultCode, kSiteError) << "code must be taken inside the catch clause";
        EXPECT_EQ(record.resultKind, RESULT_ERROR_CODE);
        EXPECT_TRUE(RecordTextIs(record.sourceFile, L"catch_site_test.cpp"));
        EXPECT_EQ(record.line, iLine) << "the catch site's own line";
        EXPECT_TRUE(record.className.isNull());
    }
}

TEST_F(CatchSiteTest, SpecificClausesBeforeTheMacroTakePrecedence)
{
    bool bSpecific = false;
    try
    {
        throw CKRXRegSaveKeyException(L"Software\\X", ERROR_ACCESS_DENIED, L"CKRXRegistryKey", L"exportKey", KRX_HERE);
    }
    catch (CKRXRegSaveKeyException&)
    {
        bSpecific = true;
    }
    KRX_CATCH_ALL(::GetLastError())
    EXPECT_TRUE(bSpecific);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(CatchSiteTest, CatchSiteKeepsTheLastError)
{
    accepting() = false;  // the catch site logs again, and the sink clobbers the last error
    auto throwIt = [] {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        throw CKRXRegEnumKeyException(L"Software\\X", ERROR_FILE_NOT_FOUND, L"CKRXRegistryKey", L"enumKeys", KRX_HERE);
    };
    try
    {
        throwIt();
    }
    KRX_CATCH_ALL(0)
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(records().size(), 2u);
}

// A constructor-shaped site: whatever failed, the caller gets the class's
// init exception, after the failure itself was logged.
class CKRXFailingResource
{
public:
    template <class Thrower>
    explicit CKRXFailingResource(Thrower throwIt)
    {
        try
        {
            throwIt();
        }
        KRX_CATCH_ALL_THROW(::GetLastError(), CKRXDirectoryInitException(L"CKRXFailingResource", L"CKRXFailingResource", KRX_HERE))
    }
};

TEST_F(CatchSiteTest, ConstructorVariantLogsThenThrowsTheInitException)
{
    const struct
    {
        const char* name;
        void (*throwIt)();
        const wchar_t* firstMessage;
    } kCases[] = {
        {"library failure", [] { throw CKRXMemAllocException(L"pNewNode", L"CKRXDblList", L"insert", KRX_HERE, 1, false); },
         L"Unable to allocate memory ( pNewNode )"},
        {"foreign exception", [] { throw std::logic_error("x"); }, L"An unhandled exception occurred"},
    };
    for (const auto& c : kCases)
    {
        records().clear();
        bool bInitThrown = false;
        try
        {
            CKRXFailingResource resource(c.throwIt);
        }
        catch (CKRXDirectoryInitException& e)
        {
            bInitThrown = true;
            EXPECT_TRUE(e.logged);
        }
        EXPECT_TRUE(bInitThrown) << c.name;
        ASSERT_EQ(records().size(), 2u) << c.name;
        EXPECT_TRUE(RecordTextIs(records()[0].record.message, c.firstMessage)) << c.name;
        EXPECT_TRUE(RecordTextIs(records()[1].record.message, L"CKRXDirectory object failed to initialize")) << c.name;
    }
}
}  // namespace

// The very first throw of a process used to reset the last-error value while
// the unwinder set itself up; a fresh process shows whether the caller of the
// first failing operation can still read its system error.
TEST(FirstFailureOfAProcess, KeepsTheLastError)
{
    std::wstring cmd = L"\"" + krxtest::binDir() + L"\\first_failure.exe\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), code);
}
