// CKRXEnvironmentVariable against the real process environment: in this
// process for the ordinary cases, in a probe process started with a chosen
// environment block for values that SetEnvironmentVariableW cannot make.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "krx_environment_variable.h"
#include "krx_log_capture.h"
#include "system_fixture.h"

namespace {

const wchar_t kVariable[] = L"KRX_SYSTEM_TEST_VARIABLE";

struct VariableCase {
    const char* name;
    const wchar_t* value;  // nullptr: not set
    bool read;
};

void PrintTo(const VariableCase& c, std::ostream* os) { *os << c.name; }

const std::wstring kFittingValue(KRX_ENVIRONMENT_VALUE_CHARS - 1, L'f');

const VariableCase kVariableCases[] = {
    {"Unset", nullptr, false},
    {"Empty", L"", false},
    {"OneCharacter", L"x", true},
    {"Text", L"C:\\Program Files\\Norvik", true},
    {"Blanks", L"  ", true},
    {"NonAscii", L"\u00e9t\u00e9 \u4e2d\u6587", true},
    {"FillsTheBuffer", kFittingValue.c_str(), true},
};

class EnvironmentTest : public krxtest::LogCaptureTest {};

class Variables : public krxtest::LogCaptureTest, public ::testing::WithParamInterface<VariableCase> {
protected:
    void TearDown() override { SetEnvironmentVariableW(kVariable, nullptr); }
};

TEST_P(Variables, AreReadWhenSetAndNotEmpty) {
    const VariableCase& c = GetParam();
    ASSERT_TRUE(SetEnvironmentVariableW(kVariable, c.value) || !c.value);
    CKRXEnvironmentVariable variable(kVariable);
    CKRXWCharString value(L"untouched");
    EXPECT_EQ(c.read, variable.getValue(value));
    EXPECT_EQ(CKRXWCharString(c.read ? c.value : L"untouched"), value);
    EXPECT_TRUE(takeMessages().empty()) << "a variable that is not set is no failure";
}

INSTANTIATE_TEST_SUITE_P(System, Variables, ::testing::ValuesIn(kVariableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnvironmentTest, EmptyNameIsReported) {
    for (const CKRXWCharString& name : {CKRXWCharString(), CKRXWCharString(L"")}) {
        CKRXEnvironmentVariable variable(name);
        CKRXWCharString value(L"untouched");
        EXPECT_FALSE(variable.getValue(value));
        EXPECT_EQ(CKRXWCharString(L"untouched"), value);
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(L"The environment variable name has not been initialized", records()[0].message);
        EXPECT_EQ(L"CKRXEnvironmentVariable", records()[0].className);
        EXPECT_EQ(L"getValue", records()[0].methodName);
        EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD), records()[0].level);
        clearLog();
    }
}

// A value of 32767 characters does not fit the first buffer (it needs 32768
// units with the terminator): the platform answers with the size it needs and
// writes nothing. The value is read again into a buffer of that size, never
// taken from the first one. Such a variable only reaches a process through
// its environment block.
struct LongCase {
    const char* name;
    std::size_t length;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

const LongCase kLongCases[] = {
    {"FitsTheBuffer", KRX_ENVIRONMENT_VALUE_CHARS - 1},
    {"OneLongerThanTheBuffer", KRX_ENVIRONMENT_VALUE_CHARS},
};

class LongVariables : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongVariables, AreReadWhole) {
    std::wstring value;
    for (std::size_t i = 0; i < GetParam().length; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    systemtest::ProbeOptions options;
    options.environment = {{L"KRX_LONG_VARIABLE", value.c_str()}};
    const systemtest::ProbeRun run = systemtest::runProbe({L"env", L"KRX_LONG_VARIABLE"}, options);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(L"1", run["result"]);
    EXPECT_EQ(std::to_wstring(value.size()), run["length"]);
    EXPECT_TRUE(run["value"] == value) << "the value read differs from the one set";
}

INSTANTIATE_TEST_SUITE_P(System, LongVariables, ::testing::ValuesIn(kLongCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvironmentProbe, UnsetVariableInAFreshProcess) {
    systemtest::ProbeOptions options;
    options.environment = {{L"KRX_LONG_VARIABLE", nullptr}};
    const systemtest::ProbeRun run = systemtest::runProbe({L"env", L"KRX_LONG_VARIABLE"}, options);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(L"0", run["result"]);
    EXPECT_EQ(L"0", run["length"]);
}

TEST_F(EnvironmentTest, GetValueIsTraced) {
    systemtest::TracingOn tracing;
    SetEnvironmentVariableW(kVariable, L"set");
    CKRXEnvironmentVariable variable(kVariable);
    CKRXWCharString value;
    EXPECT_TRUE(variable.getValue(value));
    SetEnvironmentVariableW(kVariable, nullptr);
    EXPECT_FALSE(variable.getValue(value));
    const unsigned long expected[][3] = {
        {KRX_LEVEL_ENTRY, RESULT_BOOL, 0}, {KRX_LEVEL_EXIT, RESULT_BOOL, 1},
        {KRX_LEVEL_ENTRY, RESULT_BOOL, 0}, {KRX_LEVEL_EXIT, RESULT_BOOL, 0},
    };
    ASSERT_EQ(4u, records().size());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], records()[i].level) << i;
        EXPECT_EQ(expected[i][1], records()[i].resultKind) << i;
        EXPECT_EQ(expected[i][2], records()[i].resultCode) << i;
        EXPECT_EQ(L"CKRXEnvironmentVariable", records()[i].className) << i;
        EXPECT_EQ(L"getValue", records()[i].methodName) << i;
        EXPECT_EQ(L"krx_environment_variable", records()[i].sourceFile) << i;
    }
}

}  // namespace
