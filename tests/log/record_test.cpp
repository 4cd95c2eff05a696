// Log record strings (owned, deep-copied, empty means null) and level names.

#include <string>

#include "krx_log_record.h"
#include "log_sink_fixture.h"

namespace
{
// An empty string is stored as null, the same as nullptr, both through set() and through the
// constructor.
TEST(LogString, EmptyAndNullLeaveItNull)
{
    CKRXLogString text(L"before");
    text.set(L"");
    EXPECT_TRUE(text.isNull());
    text.set(L"again");
    text.set(nullptr);
    EXPECT_TRUE(text.isNull());
    EXPECT_TRUE(CKRXLogString(L"").isNull());
}

// The string copies its source on construction, so a later change to the source buffer does not
// reach it, and its buffer address differs.
TEST(LogString, KeepsAPrivateCopy)
{
    wchar_t szSource[] = L"original";
    CKRXLogString text(szSource);
    szSource[0] = L'X';
    EXPECT_TRUE(RecordTextIs(text, L"original"));
    EXPECT_NE(text.get(), szSource);
}

// set() must cope with a pointer into its own buffer. "prefix-" is 7 characters, so text.get() + 7
// points at "suffix" inside the string being replaced. Self-assignment must keep the text.
TEST(LogString, SetFromItsOwnTextOrASuffixOfIt)
{
    CKRXLogString text(L"prefix-suffix");
    text.set(text.get());
    EXPECT_TRUE(RecordTextIs(text, L"prefix-suffix"));
    text.set(text.get() + 7);
    EXPECT_TRUE(RecordTextIs(text, L"suffix"));
    text = text;
    EXPECT_TRUE(RecordTextIs(text, L"suffix"));
}

// Every string field is set non-empty so that the copy test can require each one to be non-null.
CKRXLogRecord makeFullRecord()
{
    CKRXLogRecord record;
    record.level = KRX_LEVEL_WARNING;
    record.message.set(L"message");
    record.moduleName.set(L"module");
    record.outputPath.set(L"C:\\logs\\krx.log");
    record.resultKind = RESULT_LOGICAL;
    record.resultCode = 5;
    record.className.set(L"CKRXClass");
    record.methodName.set(L"method");
    record.sourceFile.set(L"krx_file.cpp");
    record.line = 99;
    return record;
}

TEST(LogRecord, CopyCopiesEveryStringDeeply)
{
    const CKRXLogRecord original = makeFullRecord();
    // The first element is copy-constructed. The second is assigned inside a lambda to a
    // default-constructed record, so both copy paths are checked.
    const CKRXLogRecord copies[] = {original, [&] { CKRXLogRecord r; r = original; return r; }()};
    for (const CKRXLogRecord& copy : copies)
    {
        EXPECT_EQ(copy.level, original.level);
        EXPECT_EQ(copy.resultKind, original.resultKind);
        EXPECT_EQ(copy.resultCode, original.resultCode);
        EXPECT_EQ(copy.line, original.line);
        // Pointers to members let one loop check all six string fields of the record.
        const CKRXLogString CKRXLogRecord::*kStrings[] = {
            &CKRXLogRecord::message,   &CKRXLogRecord::moduleName, &CKRXLogRecord::outputPath,
            &CKRXLogRecord::className, &CKRXLogRecord::methodName, &CKRXLogRecord::sourceFile};
        for (auto field : kStrings)
        {
            ASSERT_FALSE((copy.*field).isNull());
            EXPECT_STREQ((copy.*field).get(), (original.*field).get());
            // Equal text but distinct addresses means each string was copied deeply, not shared.
            EXPECT_NE((copy.*field).get(), (original.*field).get()) << "string shared, not copied";
        }
    }
}

// clearStrings() nulls every string field but keeps scalars such as line and resultCode.
TEST(LogRecord, ClearStringsKeepsScalars)
{
    CKRXLogRecord record = makeFullRecord();
    record.clearStrings();
    EXPECT_TRUE(record.message.isNull());
    EXPECT_TRUE(record.moduleName.isNull());
    EXPECT_TRUE(record.outputPath.isNull());
    EXPECT_TRUE(record.className.isNull());
    EXPECT_TRUE(record.methodName.isNull());
    EXPECT_TRUE(record.sourceFile.isNull());
    EXPECT_EQ(record.line, 99);
    EXPECT_EQ(record.resultCode, 5u);
}

// Each single bit from 0x001 to 0x800 has its own name. Zero, a combination such as 0x003, a bit
// above the range (0x1000) and all ones each map to UNSPECIFIED.
TEST(LogLevel, NamesOfEveryBitAndOfAnythingElse)
{
    const struct
    {
        unsigned long level;
        const wchar_t* name;
    } kCases[] = {
        {0x001, L"CRITICAL"}, {0x002, L"EXCEPTION_BAD"}, {0x004, L"EXCEPTION_OK"}, {0x008, L"ERROR"},
        {0x010, L"WARNING"},  {0x020, L"DEBUG"},         {0x040, L"INFORMATION"},  {0x080, L"NOTIFICATION"},
        {0x100, L"ENTRY"},    {0x200, L"EXIT"},          {0x400, L"SUCCESS"},      {0x800, L"FAILURE"},
        {0, L"UNSPECIFIED"},  {0x003, L"UNSPECIFIED"},   {0x1000, L"UNSPECIFIED"}, {0xFFFFFFFF, L"UNSPECIFIED"},
    };
    // std::hex makes a failure message show the level in hexadecimal, matching the case table.
    for (const auto& c : kCases)
        EXPECT_STREQ(krxLevelName(c.level), c.name) << std::hex << c.level;
}
}  // namespace
