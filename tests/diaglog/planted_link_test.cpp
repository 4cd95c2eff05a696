// The text log follows no link planted under its name: a hard link to
// another file, or a symbolic link, makes the line go nowhere rather than
// into the file the link names; the log writes again once the link is gone.

#include "diaglog_fixture.h"
#include "krx_exceptions.h"

namespace
{
// What the planted link points at: a file the log must never touch.
std::wstring victimOf(const std::wstring& folder) { return folder + L"\\victim.txt"; }

const std::vector<unsigned char> kVictimBytes = {'k', 'e', 'e', 'p', '\r', '\n'};

struct LinkCase
{
    const char* name;
    bool (*plant)(const std::wstring& link, const std::wstring& target);
};

bool plantHardLink(const std::wstring& link, const std::wstring& target)
{
    return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
}

// Wine 8 answers success and makes nothing: the case runs only where a
// reparse point really lies under the name afterwards.
bool plantSymbolicLink(const std::wstring& link, const std::wstring& target)
{
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0))
        return false;
    const DWORD dwAttributes = ::GetFileAttributesW(link.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

const LinkCase kLinks[] = {
    {"HardLink", plantHardLink},
    {"SymbolicLink", plantSymbolicLink},
};

class PlantedLinkTest : public DiagLogTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(PlantedLinkTest, TakesNoLineAndLeavesItsTargetAlone)
{
    ASSERT_TRUE(krxtest::writeFileBytes(victimOf(folder()), kVictimBytes));
    if (!GetParam().plant(logPath(), victimOf(folder())))
        GTEST_SKIP() << "this platform cannot make the link";

    CKRXLogWarning refused(L"refused", 0, nullptr, nullptr, nullptr, 0);

    EXPECT_EQ(kVictimBytes, krxtest::readFileBytes(victimOf(folder())));
    ASSERT_TRUE(::DeleteFileW(logPath().c_str()));
    CKRXLogWarning written(L"written", 0, nullptr, nullptr, nullptr, 0);
    const std::vector<std::wstring> logged = lines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(L"\"written\""), std::wstring::npos);
    EXPECT_EQ(kVictimBytes, krxtest::readFileBytes(victimOf(folder())));
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });
}  // namespace
