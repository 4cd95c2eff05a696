// Copies that run out of memory: the checked copy of buffers, strings and
// lists, and the copies that list nodes make of their strings. A copy is
// either whole or reported as a failure - never an empty or shortened value
// that passes for the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "alloc_fault.h"
#include "krx_buffer.h"
#include "krx_copy.h"
#include "krx_dbllist.h"
#include "krx_log_capture.h"
#include "krx_wchar_string.h"

namespace
{

typedef CKRXBuffer<unsigned char> ByteBuffer;
typedef CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> StringList;
typedef CKRXDblList<CKRXPtrNode<CKRXWCharString>, CKRXWCharString> StringPtrList;

const wchar_t kLongName[] = L"krxlkw_keyboard_hook_x64.dll";

// Everything a value shows from outside, as text: its count and units, or
// each node's identifier and text (an empty node shows as "id:<invalid>").
std::wstring describe(const ByteBuffer& bytes)
{
    std::wstring text = std::to_wstring(bytes.getNumElems()) + L":";
    for (unsigned long i = 0; i < bytes.getNumElems(); ++i)
        text += std::to_wstring(bytes.getBuffer()[i]) + L",";
    return text;
}

std::wstring describe(const CKRXWCharString& s)
{
    if (!s.isValid())
        return L"<invalid>";
    std::wstring text = std::to_wstring(s.getNumElems()) + L":";
    for (unsigned long i = 0; i < s.getNumElems(); ++i)
        text += s.getBuffer()[i] == 0 ? L'|' : static_cast<wchar_t>(s.getBuffer()[i]);
    return text;
}

template <class L>
std::wstring describeList(L list)
{
    std::wstring text;
    typename L::value_type element{};
    for (bool bMore = list.moveFirst(); bMore; bMore = list.moveNext())
    {
        if (!list.getCurrent(element))
            return L"<unreadable>";
        if constexpr (std::is_pointer<typename L::value_type>::value)
            text += element == nullptr ? std::wstring(L"<null>;") : describe(*element) + L";";
        else
            text += describe(element) + L";";
    }
    return std::to_wstring(list.getCount()) + L" nodes " + text;
}

std::wstring describe(const StringList& list)
{
    return describeList(list);
}

std::wstring describe(const StringPtrList& list)
{
    return describeList(list);
}

StringList stringList(const std::vector<const wchar_t*>& texts)
{
    StringList list;
    int nId = 0;
    for (const wchar_t* text : texts)
        EXPECT_TRUE(list.add(CKRXWCharString(text), nId++));
    return list;
}

CKRXWCharString withSlack(const wchar_t* text, unsigned long ulSlack)
{
    CKRXWCharString s(text);
    EXPECT_TRUE(s.resize(s.getNumElems() + ulSlack));
    return s;
}

class CheckedCopyTest : public krxtest::LogCaptureTest
{
protected:
    // Copies source onto a target holding initial with allocation 0, 1, 2,
    // ... failing in turn: a run whose allocation failed must answer false
    // with the target exactly as it was; the run without a failure must
    // answer true with a target that shows as the source does.
    template <class T>
    static void expectWholeOrUnchanged(const char* szName, const T& source, const T& initial)
    {
        SCOPED_TRACE(szName);
        T target;
        const std::wstring before = describe(initial);
        const std::wstring after = describe(source);
        bool bCompleted = alloc_fault::sweepAllocationFailures(
            100, [&] { ASSERT_TRUE(krxCopy(target, initial)); }, [&] { return krxCopy(target, source); },
            [&](const alloc_fault::SweepRun& run) {
                SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
                if (run.bFailedAllocation)
                {
                    EXPECT_FALSE(run.bSucceeded);
                    EXPECT_EQ(before, describe(target));
                    return;
                }
                EXPECT_TRUE(run.bSucceeded);
                EXPECT_EQ(after, describe(target));
            });
        EXPECT_TRUE(bCompleted);
    }
};

TEST_F(CheckedCopyTest, CopiesAreWholeOrReportedWithTheTargetUnchanged)
{
    const unsigned char bytes[] = {1, 2, 3};
    const unsigned char old[] = {9};
    expectWholeOrUnchanged("byte buffer", ByteBuffer(bytes, 3), ByteBuffer(old, 1));
    expectWholeOrUnchanged("empty byte buffer", ByteBuffer(), ByteBuffer(old, 1));
    expectWholeOrUnchanged("string", CKRXWCharString(kLongName), CKRXWCharString(L"old"));
    expectWholeOrUnchanged("string with slack", withSlack(L"ab", 3), CKRXWCharString(L"old"));
    expectWholeOrUnchanged("invalid string", CKRXWCharString(), CKRXWCharString(L"old"));
    expectWholeOrUnchanged("string list", stringList({L"a", kLongName, L""}), stringList({L"old"}));
    expectWholeOrUnchanged("empty string list", StringList(), stringList({L"old"}));
    StringPtrList pointers;
    ASSERT_TRUE(pointers.add(new CKRXWCharString(kLongName), 4));
    ASSERT_TRUE(pointers.add(nullptr, 5));
    expectWholeOrUnchanged("pointer list", pointers, StringPtrList());
}

TEST_F(CheckedCopyTest, CopyOntoItselfChangesNothing)
{
    CKRXWCharString s = withSlack(L"ab", 2);
    StringList list = stringList({L"a"});
    const std::wstring before = describe(s) + describe(list);
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_TRUE(krxCopy(s, s));
        EXPECT_TRUE(s.copyFrom(s));
        EXPECT_TRUE(krxCopy(list, list));
        EXPECT_FALSE(alloc_fault::failed());
    }
    EXPECT_EQ(before, describe(s) + describe(list));
}

TEST_F(CheckedCopyTest, CopyOrThrowThrowsTheAllocationFailureForTheNamedStorage)
{
    const StringList source = stringList({L"a", kLongName});
    StringList target = stringList({L"old"});
    clearLog();
    {
        // Allocation 0 is the first node, 1 its text, 2 the second node, 3
        // the second text.
        alloc_fault::Scope failAllocation(3);
        EXPECT_THROW(krxCopyOrThrow(target, source, L"value", L"CKRXRegistryMultiStringValue"),
                     CKRXMemAllocException);
        EXPECT_TRUE(alloc_fault::failed());
    }
    EXPECT_EQ(L"1 nodes 4:old|;", describe(target));
    ASSERT_FALSE(records().empty());
    EXPECT_EQ(L"Unable to allocate memory ( value )", records().back().message);
    EXPECT_EQ(L"CKRXRegistryMultiStringValue", records().back().className);
    EXPECT_EQ(L"operator=", records().back().methodName);
}

// The copies a list makes of its strings through its own operations: each
// answers false with nothing changed, or holds every string whole.
TEST_F(CheckedCopyTest, ListNodesHoldTheWholeStringOrAreNotMade)
{
    struct Case
    {
        const char* name;
        // Runs on list (holding "a", "b", the cursor on "a") and result
        // (holding "old"); its answer.
        std::function<bool(StringList& list, CKRXWCharString& result)> operation;
        // What the operation changes, as described.
        std::function<std::wstring(const StringList& list, const CKRXWCharString& result)> observe;
        std::wstring afterSuccess;
        std::wstring afterFailure;
    };
    const CKRXWCharString longName(kLongName);
    auto theList = [](const StringList& list, const CKRXWCharString&) { return describe(list); };
    auto theResult = [](const StringList&, const CKRXWCharString& result) { return describe(result); };
    const Case cases[] = {
        {"add", [&](StringList& list, CKRXWCharString&) { return list.add(longName, 2); }, theList,
         L"3 nodes 2:a|;2:b|;29:krxlkw_keyboard_hook_x64.dll|;", L"2 nodes 2:a|;2:b|;"},
        {"setCurrent", [&](StringList& list, CKRXWCharString&) { return list.setCurrent(longName); }, theList,
         L"2 nodes 29:krxlkw_keyboard_hook_x64.dll|;2:b|;", L"2 nodes 2:a|;2:b|;"},
        {"getCurrent", [](StringList& list, CKRXWCharString& result) { return list.getCurrent(result); }, theResult,
         L"2:a|", L"4:old|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StringList list;
        CKRXWCharString result;
        bool bCompleted = alloc_fault::sweepAllocationFailures(
            100,
            [&] {
                list = stringList({L"a", L"b"});
                ASSERT_TRUE(list.moveFirst());
                result = L"old";
            },
            [&] { return c.operation(list, result); },
            [&](const alloc_fault::SweepRun& run) {
                SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
                EXPECT_EQ(!run.bFailedAllocation, run.bSucceeded);
                EXPECT_EQ(run.bSucceeded ? c.afterSuccess : c.afterFailure, c.observe(list, result));
            });
        EXPECT_TRUE(bCompleted);
    }
}

// Assignment and copy construction cannot answer: under a failure they keep
// the nodes copied so far, each of them whole.
TEST_F(CheckedCopyTest, ListCopiesKeepOnlyWholeNodes)
{
    const StringList source = stringList({L"a", kLongName, L"c"});
    const std::vector<std::wstring> whole = {L"0 nodes ", L"1 nodes 2:a|;",
                                             L"2 nodes 2:a|;29:krxlkw_keyboard_hook_x64.dll|;",
                                             L"3 nodes 2:a|;29:krxlkw_keyboard_hook_x64.dll|;2:c|;"};
    const std::function<std::wstring()> copies[] = {
        [&] {
            StringList copy;
            copy = source;
            alloc_fault::disarm();
            return describe(copy);
        },
        [&] {
            StringList copy(source);
            alloc_fault::disarm();
            return describe(copy);
        },
    };
    for (const std::function<std::wstring()>& makeCopy : copies)
    {
        std::wstring seen;
        bool bCompleted = alloc_fault::sweepAllocationFailures(
            100, [] {},
            [&] {
                seen = makeCopy();
                return true;
            },
            [&](const alloc_fault::SweepRun& run) {
                SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
                if (!run.bFailedAllocation)
                    EXPECT_EQ(whole.back(), seen);
                else
                    EXPECT_NE(whole.end(), std::find(whole.begin(), whole.end(), seen)) << seen;
            });
        EXPECT_TRUE(bCompleted);
    }
}

}  // namespace
