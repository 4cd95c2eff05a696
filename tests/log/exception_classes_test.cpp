// Every concrete exception and warning: level, message with its arguments
// (and with null arguments), result code and kind, base class, the site it
// stores, and whether the default options log at construction and on
// destruction.

#include <functional>
#include <memory>
#include <string>

#include "krx_exceptions.h"
#include "log_sink_fixture.h"

namespace
{
// A code that the factories pass in; a record that holds it shows the constructor stored the
// caller's code and did not choose one of its own.
const unsigned long kCallerCode = 0x1234;
// The code the table expects from many classes that take no code argument, such as MemAlloc or
// RegKeyInit.
const unsigned long kNoCode = 0xFFFFFFFFUL;
const wchar_t* const kClass = L"CKRXTestClass";
const wchar_t* const kMethod = L"testMethod";
const wchar_t* const kFile = L"krx_test_site.cpp";
// The site values are given explicitly, and KRX_HERE is not used, so a record that holds them
// shows the constructor copied its site arguments as given.
const int kLine = 4711;

// Builds the object with the defaults a throw site relies on, message
// arguments a and b (only as many as the class takes).
using Factory = std::function<CKRXDetailedLog*(const wchar_t* a, const wchar_t* b)>;

// One row of the table. warning chooses both the expected level and the base class the object must
// derive from; kind is RESULT_ERROR_CODE or RESULT_BOOL, depending on the class.
struct ClassCase
{
    const char* name;
    Factory make;
    bool warning;
    const wchar_t* messageWithArgs;   // a = L"ArgA", b = L"ArgB"
    const wchar_t* messageWithNulls;  // a = b = nullptr
    unsigned long code;
    unsigned long kind;
    bool logsAtConstruction;          // with default options
    bool logsOnDestruction;           // with default options
};

// Lets googletest print a failing parameter by its name, not as the raw bytes of a struct that
// holds a std::function.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// Expands to the four site arguments (class, method, file, line) that every factory appends after
// its own. It is undefined right after the table so it cannot reach later code.
#define SITE kClass, kMethod, kFile, kLine

// Each class keeps its own default code: BadArg, which takes no code, expects 0, while MemAlloc
// expects kNoCode. MemoryCompare and BufferInit are the only rows that log on destruction and not
// at construction. LoadString takes its text from b, and GetPolicySetting prints its fixed -42
// whatever a and b are, so its two message columns are equal.
const ClassCase kClasses[] = {
    {"UnhandledException", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXUnhandledExceptionException(kCallerCode, SITE); },
     false, L"An unhandled exception occurred", L"An unhandled exception occurred", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"BadArg", [](const wchar_t* a, const wchar_t* b) -> CKRXDetailedLog* { return new CKRXBadArgException(a, b, SITE); },
     false, L"A bad argument was provided ( ArgA ). ArgB", L"A bad argument was provided ( Unknown ). Unknown", 0, RESULT_ERROR_CODE, true, false},
    {"MemAlloc", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXMemAllocException(a, SITE); },
     false, L"Unable to allocate memory ( ArgA )", L"Unable to allocate memory ( Unknown )", kNoCode, RESULT_ERROR_CODE, true, false},
    {"MemoryCopy", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXMemoryCopyException(kCallerCode, SITE); },
     false, L"memcpy() function failed", L"memcpy() function failed", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"MemoryCompare", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXMemoryCompareException(kCallerCode, SITE); },
     false, L"memcmp() function failed", L"memcmp() function failed", kCallerCode, RESULT_ERROR_CODE, false, true},
    {"IndexOutOfBounds", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXIndexOutOfBoundsException(SITE); },
     false, L"Index out of array bounds", L"Index out of array bounds", kNoCode, RESULT_ERROR_CODE, true, false},
    {"BufferInit", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXBufferInitException(SITE); },
     false, L"Unable to initialize CKRXBuffer", L"Unable to initialize CKRXBuffer", kNoCode, RESULT_ERROR_CODE, false, true},
    {"MemDestroyFail", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CMemDestroyFailWarning(a, SITE); },
     true, L"Unable to free memory ( ArgA )", L"Unable to free memory ( Unknown )", kNoCode, RESULT_ERROR_CODE, true, false},
    {"CloseHandle", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CCloseHandleWarning(a, kCallerCode, SITE); },
     true, L"Unable to free memory ( ArgA )", L"Unable to free memory ( Unknown )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"RegKeyInit", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegKeyInitException(SITE); },
     false, L"CKRXRegistryKey object failed to initialize", L"CKRXRegistryKey object failed to initialize", kNoCode, RESULT_ERROR_CODE, true, false},
    {"RegKeyCreate", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegKeyCreateException(a, kCallerCode, SITE); },
     false, L"Unable to create registry key ( \"ArgA\" )", L"Unable to create registry key ( \"Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegEnumKey", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegEnumKeyException(a, kCallerCode, SITE); },
     false, L"Unable to enumerate subkeys from key ( \"ArgA\" )", L"Unable to enumerate subkeys from key ( \"Unknown\" )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"RegEnumValue", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegEnumValueException(a, kCallerCode, SITE); },
     false, L"Unable to enumerate values from key ( \"ArgA\" )", L"Unable to enumerate values from key ( \"Unknown\" )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"RegSaveKey", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegSaveKeyException(a, kCallerCode, SITE); },
     false, L"Unable to save registry key ( \"ArgA\" )", L"Unable to save registry key ( \"Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegRestoreKey", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegRestoreKeyException(a, kCallerCode, SITE); },
     false, L"Unable to load registry key ( \"ArgA\" )", L"Unable to load registry key ( \"Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegQueryInfoKey", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegQueryInfoKeyException(a, kCallerCode, SITE); },
     false, L"Unable to query info on registry key ( \"ArgA\" )", L"Unable to query info on registry key ( \"Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegQueryMultipleValues", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegQueryMultipleValuesException(a, kCallerCode, SITE); },
     false, L"Unable to query multiple values from registry key ( \"ArgA\" )", L"Unable to query multiple values from registry key ( \"Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegValueSet", [](const wchar_t* a, const wchar_t* b) -> CKRXDetailedLog* { return new CKRXRegValueSetException(a, b, kCallerCode, SITE); },
     false, L"Unable to Set registry value ( \"ArgA\\ArgB\" )", L"Unable to Set registry value ( \"Unknown\\Unknown\" )", kCallerCode, RESULT_BOOL, true, false},
    {"RegCloseKey", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegCloseKeyWarning(a, kCallerCode, SITE); },
     true, L"Unable to close registry key ( ArgA )", L"Unable to close registry key ( Unknown )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"RegKeyAlreadyOpen", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXRegKeyAlreadyOpenWarning(a, SITE); },
     true, L"Registry key is already open ( ArgA )", L"Registry key is already open ( Unknown )", kNoCode, RESULT_BOOL, true, false},
    {"UnknownVariableName", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXUnknownVariableNameException(SITE); },
     false, L"The environment variable name has not been initialized", L"The environment variable name has not been initialized", kNoCode, RESULT_ERROR_CODE, true, false},
    {"OpenProcessToken", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXOpenProcessTokenException(a, kCallerCode, SITE); },
     false, L"OpenProcessToken call failed for handle:ArgA", L"OpenProcessToken call failed for handle:Unknown", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"LookupPrivilegeValue", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXLookupPrivilegeValueException(a, kCallerCode, SITE); },
     false, L"LookupPrivilegeValue call failed for privilege:ArgA", L"LookupPrivilegeValue call failed for privilege:Unknown", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"AdjustTokenPrivileges", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXAdjustTokenPrivilegesException(a, kCallerCode, SITE); },
     false, L"AdjustTokenPrivileges call failed for handle:ArgA", L"AdjustTokenPrivileges call failed for handle:Unknown", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"WritePrivateProfileString", [](const wchar_t* a, const wchar_t* b) -> CKRXDetailedLog* { return new CKRXWritePrivateProfileStringException(a, b, kCallerCode, SITE); },
     false, L"Unable to write profile string ( section: ArgA, key name: ArgB )", L"Unable to write profile string ( section: Unknown, key name: Unknown )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"WritePrivateProfileSection", [](const wchar_t* a, const wchar_t*) -> CKRXDetailedLog* { return new CKRXWritePrivateProfileSectionException(a, kCallerCode, SITE); },
     false, L"Unable to write profile section ( section: ArgA )", L"Unable to write profile section ( section: Unknown )", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"DirectoryInit", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXDirectoryInitException(SITE); },
     false, L"CKRXDirectory object failed to initialize", L"CKRXDirectory object failed to initialize", kNoCode, RESULT_ERROR_CODE, true, false},
    {"WindowsOSInfoInitNeeded", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXWindowsOSInfoInitNeededException(SITE); },
     false, L"CKRXWindowsOSInfo construction failed. Cannot call member functions.", L"CKRXWindowsOSInfo construction failed. Cannot call member functions.", kNoCode, RESULT_ERROR_CODE, true, false},
    {"GetPolicySetting", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXGetPolicySettingWarning(-42, SITE); },
     true, L"Could not find policy setting with ID ( -42 )", L"Could not find policy setting with ID ( -42 )", 0, RESULT_ERROR_CODE, true, false},
    {"MessageBoxInit", [](const wchar_t*, const wchar_t*) -> CKRXDetailedLog* { return new CKRXMessageBoxInitException(kCallerCode, SITE); },
     false, L"Unable to initialize message box", L"Unable to initialize message box", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"SIgetStoragePath", [](const wchar_t* a, const wchar_t* b) -> CKRXDetailedLog* { return new CKRXSIgetStoragePathException(a, b, kCallerCode, SITE); },
     false, L"Unable to obtain Windows shell folder path for folder ( \"ArgA\" ).  ArgB", L"Unable to obtain Windows shell folder path for folder ( \"Unknown\" ).  Unknown", kCallerCode, RESULT_ERROR_CODE, true, false},
    {"LoadString", [](const wchar_t*, const wchar_t* b) -> CKRXDetailedLog* { return new CKRXLoadStringException(1120, b, kCallerCode, SITE); },
     false, L"Unable to load string ( ID: 1120 ) from resource DLL ( ArgB )", L"Unable to load string ( ID: 1120 ) from resource DLL ( Unknown )", kCallerCode, RESULT_ERROR_CODE, true, false},
};

#undef SITE

// Runs every TEST_P below once per row of kClasses, with LogSinkFixture's records() collecting
// what the objects log.
class ExceptionClassTest : public LogSinkFixture, public ::testing::WithParamInterface<ClassCase>
{
};

TEST_P(ExceptionClassTest, RecordHoldsLevelMessageCodeKindAndSite)
{
    const ClassCase& c = GetParam();
    // The unique_ptr deletes the object through its base pointer at the end of the test, even when
    // an expectation fails.
    std::unique_ptr<CKRXDetailedLog> object(c.make(L"ArgA", L"ArgB"));
    const CKRXLogRecord& record = object->getRecord();

    EXPECT_EQ(record.level, c.warning ? KRX_LEVEL_WARNING : KRX_LEVEL_EXCEPTION_BAD);
    // The two casts together require that a warning derive from CKRXLogWarning and not from
    // CKRXLogException1, and that an exception do the reverse.
    EXPECT_EQ(c.warning, dynamic_cast<CKRXLogWarning*>(object.get()) != nullptr);
    EXPECT_EQ(!c.warning, dynamic_cast<CKRXLogException1*>(object.get()) != nullptr);
    EXPECT_TRUE(RecordTextIs(record.message, c.messageWithArgs));
    EXPECT_EQ(record.resultCode, c.code);
    EXPECT_EQ(record.resultKind, c.kind);
    EXPECT_TRUE(RecordTextIs(record.className, kClass));
    EXPECT_TRUE(RecordTextIs(record.methodName, kMethod));
    EXPECT_TRUE(RecordTextIs(record.sourceFile, kFile));
    EXPECT_EQ(record.line, kLine);
    // None of the constructors fills moduleName or outputPath, so both stay null.
    EXPECT_TRUE(record.moduleName.isNull());
    EXPECT_TRUE(record.outputPath.isNull());
    EXPECT_EQ(object->outputTypes, KRX_OUTPUT_TEXT);
}

// Each %s given a null prints "Unknown"; for classes that take no text argument the expected text
// equals messageWithArgs.
TEST_P(ExceptionClassTest, NullMessageArgumentsPrintAsUnknown)
{
    const ClassCase& c = GetParam();
    std::unique_ptr<CKRXDetailedLog> object(c.make(nullptr, nullptr));
    EXPECT_TRUE(RecordTextIs(object->getRecord().message, c.messageWithNulls));
}

// The logged and logOnDestroy flags must match the records counted before and after destruction.
// Example: MemoryCompare gives 0 records after construction and 1 after reset, and RegKeyInit
// gives 1 and then still 1.
TEST_P(ExceptionClassTest, DefaultOptionsLogAtConstructionOrOnDestruction)
{
    const ClassCase& c = GetParam();
    std::unique_ptr<CKRXDetailedLog> object(c.make(L"ArgA", L"ArgB"));
    // ASSERT, not EXPECT, because records()[0] below would be out of range if the count were
    // wrong.
    ASSERT_EQ(records().size(), c.logsAtConstruction ? 1u : 0u);
    EXPECT_EQ(object->logged, c.logsAtConstruction);
    EXPECT_EQ(object->logOnDestroy, c.logsOnDestruction);
    if (c.logsAtConstruction)
    {
        EXPECT_EQ(records()[0].outputTypes, KRX_OUTPUT_TEXT);
        EXPECT_TRUE(RecordTextIs(records()[0].record.message, c.messageWithArgs));
    }

    // Destroys the object here, so that a record written by its destructor can be counted before
    // the test ends.
    object.reset();
    EXPECT_EQ(records().size(), (c.logsAtConstruction ? 1u : 0u) + (c.logsOnDestruction ? 1u : 0u));
}

// Tests take the row's name as their suffix, for example
// AllClasses/ExceptionClassTest.RecordHoldsLevelMessageCodeKindAndSite/BadArg. The names must
// therefore stay unique and made only of identifier characters.
INSTANTIATE_TEST_SUITE_P(AllClasses, ExceptionClassTest, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// Without the diagnostic log configured nothing is written and no object
// claims to be logged.
TEST(ExceptionClassNoLog, NothingIsLoggedWithoutConfiguration)
{
    // Sets the sink to null and requires that none was installed before, since this plain TEST
    // runs without LogSinkFixture.
    ASSERT_EQ(krxSetLogSinkForTesting(nullptr), nullptr);
    // By default RegCloseKey logs at construction (see its row), so a false logged flag shows that
    // the sink is missing, not that the options forbid logging.
    CKRXRegCloseKeyWarning warning(L"Software\\Norvik", ERROR_ACCESS_DENIED, kClass, kMethod, KRX_HERE);
    EXPECT_FALSE(warning.logged);
    // Logging again by hand also fails without a sink, and detailMask stays 0.
    EXPECT_FALSE(warning.log());
    EXPECT_EQ(warning.detailMask, 0);
}

// KRX_HERE supplies the file and line. The file is stored without its directories, and __LINE__ -
// 1 on the next line names the constructor's own line.
TEST(ExceptionClassSite, KrxHereNamesOnlyTheSourceFile)
{
    CKRXIndexOutOfBoundsException e(kClass, kMethod, KRX_HERE, KRX_OUTPUT_TEXT, false);
    const int iExpectedLine = __LINE__ - 1;
    EXPECT_TRUE(RecordTextIs(e.getRecord().sourceFile, L"exception_classes_test.cpp"));
    EXPECT_EQ(e.getRecord().line, iExpectedLine);
}

TEST(ExceptionClassSite, EmptyOrNullSiteStringsAreStoredAsNull)
{
    // A null pointer and an empty string are the two absent forms, and each must give the same
    // null fields.
    const struct { const wchar_t* text; } kAbsent[] = {{nullptr}, {L""}};
    for (const auto& absent : kAbsent)
    {
        CKRXBadArgException e(L"a", L"b", absent.text, absent.text, absent.text, 0, KRX_OUTPUT_TEXT, false);
        EXPECT_TRUE(e.getRecord().className.isNull());
        EXPECT_TRUE(e.getRecord().methodName.isNull());
        EXPECT_TRUE(e.getRecord().sourceFile.isNull());
    }
}

// Formatted, "100%s" would become "100Unknown", because a missing argument prints Unknown. The
// root classes store the text unchanged.
TEST(ExceptionClassRoots, RootsTakeTheirMessageAsItStands)
{
    // A '%' in a message without arguments is text, not a format.
    CKRXLogException1 e(L"GetPrivateProfileInt( ) failed. 100%s", ERROR_FILE_NOT_FOUND, L"CKRXIni",
                        L"getProfileInt", KRX_HERE, KRX_OUTPUT_TEXT, false);
    EXPECT_TRUE(RecordTextIs(e.getRecord().message, L"GetPrivateProfileInt( ) failed. 100%s"));
    EXPECT_EQ(e.getRecord().level, KRX_LEVEL_EXCEPTION_BAD);
    EXPECT_EQ(e.getRecord().resultCode, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(e.getRecord().resultKind, RESULT_ERROR_CODE);

    // A warning root with every site string null still gets the warning level.
    CKRXLogWarning w(L"careful", 7, nullptr, nullptr, nullptr, 0, KRX_OUTPUT_TEXT, false);
    EXPECT_EQ(w.getRecord().level, KRX_LEVEL_WARNING);

    // The most general root takes its level and result kind directly, and KRX_NO_RESULT_CODE when
    // there is no code.
    CKRXDetailedLog line(KRX_LEVEL_EXCEPTION_BAD, L"Policy source is not supported.", KRX_NO_RESULT_CODE,
                         RESULT_ERROR_CODE, L"CKRXPolicySetting", L"getValue", KRX_HERE, KRX_OUTPUT_TEXT, false);
    EXPECT_TRUE(RecordTextIs(line.getRecord().message, L"Policy source is not supported."));
}
}  // namespace
