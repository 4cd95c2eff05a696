// Doubly linked list: cursor rules, identifiers, ownership of pointer nodes,
// copies, equality and the failure paths of add.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "krx_dbllist.h"
#include "krx_wchar_string.h"
#include "krx_log_capture.h"

namespace
{

// Counts its live instances so that ownership faults (leaks, double frees)
// show up as a wrong count.
struct Counted
{
    // Count of Counted objects made minus those destroyed. Every constructor, including the copy
    // constructor, adds one and the destructor takes one away, so a count of zero at teardown
    // means each object was destroyed exactly once.
    static int s_nLive;
    int nValue;

    Counted() : nValue(0) { ++s_nLive; }
    explicit Counted(int n) : nValue(n) { ++s_nLive; }
    Counted(const Counted& other) : nValue(other.nValue) { ++s_nLive; }
    // Assignment neither creates nor destroys an object, so the defaulted operator only copies
    // nValue and leaves s_nLive alone.
    Counted& operator=(const Counted& other) = default;
    ~Counted() { --s_nLive; }

    // All three comparisons look only at nValue. List equality and the node isLess/isGreater
    // checks on Counted rely on them.
    bool operator==(const Counted& other) const { return nValue == other.nValue; }
    bool operator<(const Counted& other) const { return nValue < other.nValue; }
    bool operator>(const Counted& other) const { return nValue > other.nValue; }
};
// CountedTest::SetUp resets this counter, so each fixture test starts from zero whatever earlier
// tests left behind.
int Counted::s_nLive = 0;

// Its assignment throws on demand: object nodes assign the element after
// default-constructing it, so this makes the creation of a node fail.
struct Fragile
{
    // This is a global switch read by operator=. Tests that set it clear it again, and
    // DblListFailedAdd::TearDown clears it as well, so a failed assertion cannot leave later tests
    // with refusing assignments.
    static bool s_bFailAssignment;
    int nValue = 0;

    Fragile() = default;
    explicit Fragile(int n) : nValue(n) {}
    // Copy construction never throws, so assignment is the only path the tests can make fail.
    Fragile(const Fragile&) = default;
    // The throw comes before nValue is written, so the target keeps its old value.
    // FailedSetCurrentReportsFalse relies on this when it sees its out-parameter still at -1.
    Fragile& operator=(const Fragile& other)
    {
        if (s_bFailAssignment)
        {
            throw std::runtime_error("assignment refused");
        }
        nValue = other.nValue;
        return *this;
    }
    bool operator==(const Fragile& other) const { return nValue == other.nValue; }
};
bool Fragile::s_bFailAssignment = false;

// Comparable for equality only.
struct Unordered
{
    int nValue = 0;
    // Unordered has no < or >. The node test expects isLess and isGreater both to report false for
    // such a type.
    bool operator==(const Unordered& other) const { return nValue == other.nValue; }
};

// The enumerators take the values 0, 1 and 2, so colGreen is less than colBlue and greater than
// colRed in the standard node test.
enum Colour
{
    colRed,
    colGreen,
    colBlue
};

// ObjList nodes hold their own copies of Counted, PtrList nodes hold Counted pointers that the
// ownership tests expect the list to delete, and IntList holds plain ints.
typedef CKRXDblList<CKRXObjNode<Counted>, Counted> ObjList;
typedef CKRXDblList<CKRXPtrNode<Counted>, Counted> PtrList;
typedef CKRXDblList<CKRXStdNode<int>, int> IntList;

// Fails the test when a test leaves Counted objects alive or frees one twice.
class CountedTest : public ::testing::Test
{
protected:
    void SetUp() override { Counted::s_nLive = 0; }
    // A positive count means an object leaked. A negative count means an object was destroyed more
    // than once.
    void TearDown() override { EXPECT_EQ(0, Counted::s_nLive) << "Counted objects leaked or freed twice"; }
};

// The list's elements in cursor order, read with moveFirst/moveNext/getCurrent.
template <class L>
std::vector<int> valuesOf(L& list)
{
    // Reading the values moves the list's cursor. When the list is not empty, the cursor ends on
    // the tail, because moveNext stops there without leaving the last node.
    std::vector<int> values;
    if (!list.moveFirst())
    {
        return values;
    }
    do
    {
        // Brace-initialising the value makes a pointer start out null and an int start out zero
        // before getCurrent fills it in.
        typename L::value_type value{};
        EXPECT_TRUE(list.getCurrent(value));
        // if constexpr instantiates only the branch that fits the element type. value->nValue
        // would not compile for an int list. A null pointer element is reported as -1.
        if constexpr (std::is_pointer<typename L::value_type>::value)
        {
            values.push_back(value == nullptr ? -1 : value->nValue);
        }
        else if constexpr (std::is_class<typename L::value_type>::value)
        {
            values.push_back(value.nValue);
        }
        else
        {
            values.push_back(value);
        }
    } while (list.moveNext());
    return values;
}

// ids must have at least as many entries as values, because ids[i] is indexed without a check.
// EXPECT is used because ASSERT macros only work in functions returning void.
IntList makeIntList(const std::vector<int>& values, const std::vector<int>& ids)
{
    IntList list;
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_TRUE(list.add(values[i], ids[i]));
    }
    return list;
}

// --- cursor --------------------------------------------------------------

TEST(DblListCursor, FirstAddPlacesCursorLaterAddsLeaveIt)
{
    IntList list;
    int nValue = -1;
    // An empty list has no cursor, so getCurrent fails and must not write its out-parameter. The
    // sentinel -1 shows whether it did.
    EXPECT_FALSE(list.getCurrent(nValue));
    EXPECT_EQ(-1, nValue) << "out-parameter written without a cursor";

    ASSERT_TRUE(list.add(10, 1));
    ASSERT_TRUE(list.add(20, 2));
    // The first add puts the cursor on the new node. Later adds append at the tail, so after three
    // adds the cursor still reads 10.
    ASSERT_TRUE(list.add(30, 3));
    EXPECT_EQ(3u, list.getCount());
    ASSERT_TRUE(list.getCurrent(nValue));
    EXPECT_EQ(10, nValue);

    // A cursor moved away from the head stays put while nodes are appended.
    ASSERT_TRUE(list.moveNext());
    ASSERT_TRUE(list.add(40, 4));
    ASSERT_TRUE(list.getCurrent(nValue));
    EXPECT_EQ(20, nValue);
}

TEST(DblListCursor, MoveNextStopsOnLastNode)
{
    IntList list = makeIntList({1, 2, 3}, {0, 0, 0});
    ASSERT_TRUE(list.moveFirst());
    EXPECT_TRUE(list.moveNext());
    EXPECT_TRUE(list.moveNext());
    // On the last node moveNext returns false, and calling it again neither moves the cursor nor
    // changes the result. The cursor stays on 3.
    EXPECT_FALSE(list.moveNext());
    EXPECT_FALSE(list.moveNext());
    int nValue = 0;
    ASSERT_TRUE(list.getCurrent(nValue));
    EXPECT_EQ(3, nValue);
}

TEST(DblListCursor, SingleNodeHasNoSuccessor)
{
    IntList list = makeIntList({7}, {0});
    // The first add put the cursor on the only node, and moveNext fails without losing it.
    EXPECT_FALSE(list.moveNext());
    int nValue = 0;
    ASSERT_TRUE(list.getCurrent(nValue));
    EXPECT_EQ(7, nValue);
}

TEST(DblListCursor, EmptyListHasNoCursor)
{
    IntList list;
    EXPECT_FALSE(list.moveFirst());
    EXPECT_FALSE(list.moveNext());
    // With no cursor, setCurrent has no node to write to and returns false.
    EXPECT_FALSE(list.setCurrent(5));
    EXPECT_EQ(0u, list.getCount());
}

TEST(DblListCursor, ClearRemovesCursorAndAccessorsFail)
{
    IntList list = makeIntList({1, 2, 3}, {1, 2, 3});
    // Moving the cursor off the head first checks that clear drops a cursor wherever it stands.
    ASSERT_TRUE(list.moveNext());
    EXPECT_TRUE(list.clear());
    EXPECT_EQ(0u, list.getCount());

    // The sentinel 99 shows that the failed getCurrent left its argument untouched.
    int nValue = 99;
    EXPECT_FALSE(list.getCurrent(nValue));
    EXPECT_EQ(99, nValue);
    EXPECT_FALSE(list.setCurrent(5));
    EXPECT_FALSE(list.moveNext());
    EXPECT_FALSE(list.moveFirst());
    EXPECT_FALSE(list.findId(1));

    // Clearing returns true even when there is nothing to free.
    EXPECT_TRUE(list.clear()) << "clearing an empty list";

    // The list is usable again and the first add brings the cursor back.
    ASSERT_TRUE(list.add(8, 0));
    ASSERT_TRUE(list.getCurrent(nValue));
    EXPECT_EQ(8, nValue);
    EXPECT_EQ(std::vector<int>{8}, valuesOf(list));
}

TEST(DblListCursor, SetCurrentReplacesOnlyTheCursorsElement)
{
    IntList list = makeIntList({1, 2, 3}, {0, 0, 0});
    // With the cursor on the middle node, only that element changes: {1,2,3} becomes {1,20,3}.
    ASSERT_TRUE(list.moveNext());
    ASSERT_TRUE(list.setCurrent(20));
    EXPECT_EQ((std::vector<int>{1, 20, 3}), valuesOf(list));
}

// --- findId --------------------------------------------------------------

struct FindIdCase
{
    // This name is printed by PrintTo and also used as the generated test name.
    const char* szName;
    std::vector<int> ids;  // values are 100 + position
    // nWanted is the identifier passed to findId, and bFound is its expected return value.
    int nWanted;
    bool bFound;
    int nCursorValue;  // element under the cursor afterwards; -1: no cursor
};

// gtest calls this to describe a parameter in failure messages, so only the case name is shown
// instead of a byte dump of the struct.
void PrintTo(const FindIdCase& c, std::ostream* os)
{
    *os << c.szName;
}

class DblListFindId : public ::testing::TestWithParam<FindIdCase>
{
};

TEST_P(DblListFindId, PlacesCursor)
{
    const FindIdCase& c = GetParam();
    IntList list;
    for (size_t i = 0; i < c.ids.size(); ++i)
    {
        // Each value is 100 plus the node's position, so the value under the cursor tells where
        // findId stopped: position 1 reads 101.
        ASSERT_TRUE(list.add(100 + static_cast<int>(i), c.ids[i]));
    }
    // Start from a cursor that is not on the head: findId must restart.
    list.moveNext();
    list.moveNext();

    EXPECT_EQ(c.bFound, list.findId(c.nWanted));
    int nValue = -1;
    // getCurrent must succeed exactly when a cursor is expected. In the emptyList case nValue
    // stays at its starting -1.
    EXPECT_EQ(c.nCursorValue != -1, list.getCurrent(nValue));
    EXPECT_EQ(c.nCursorValue, nValue);
}

// In firstOfDuplicates, 101 shows that the first node carrying id 6 is chosen, not the later one.
// In negativeId, -1 is an ordinary identifier. In missingLeavesTail the cursor started on the
// tail, so the expected 102 holds whether findId keeps the cursor or walks it to the end.
INSTANTIATE_TEST_SUITE_P(Cases, DblListFindId,
                         ::testing::Values(FindIdCase{"head", {5, 6, 7}, 5, true, 100},
                                           FindIdCase{"middle", {5, 6, 7}, 6, true, 101},
                                           FindIdCase{"tail", {5, 6, 7}, 7, true, 102},
                                           FindIdCase{"firstOfDuplicates", {5, 6, 6}, 6, true, 101},
                                           FindIdCase{"negativeId", {0, -1, 2}, -1, true, 101},
                                           FindIdCase{"missingLeavesTail", {5, 6, 7}, 8, false, 102},
                                           FindIdCase{"emptyList", {}, 0, false, -1}),
                         [](const ::testing::TestParamInfo<FindIdCase>& info) {
                             // gtest test names may hold only letters, digits and underscores, and
                             // every szName here keeps to that.
                             return std::string(info.param.szName);
                         });

// --- equality ------------------------------------------------------------

struct EqualityCase
{
    const char* szName;
    // Each value is paired with the identifier at the same index, as makeIntList reads them.
    std::vector<int> leftValues, leftIds, rightValues, rightIds;
    bool bEqual;
};

void PrintTo(const EqualityCase& c, std::ostream* os)
{
    *os << c.szName;
}

class DblListEquality : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P(DblListEquality, ComparesIdsAndElements)
{
    const EqualityCase& c = GetParam();
    IntList left = makeIntList(c.leftValues, c.leftIds);
    IntList right = makeIntList(c.rightValues, c.rightIds);
    // Checking both orders shows that the comparison is symmetric, which matters for the prefix
    // and emptyAndNot cases where the lengths differ.
    EXPECT_EQ(c.bEqual, left == right);
    EXPECT_EQ(c.bEqual, right == left);
}

// differentIds shows that identifiers take part in equality. differentOrder shows that elements
// are compared by position. prefix shows that a shorter list with equal leading nodes is still
// unequal.
INSTANTIATE_TEST_SUITE_P(
    Cases, DblListEquality,
    ::testing::Values(EqualityCase{"bothEmpty", {}, {}, {}, {}, true},
                      EqualityCase{"same", {1, 2}, {0, 1}, {1, 2}, {0, 1}, true},
                      EqualityCase{"differentIds", {1, 2}, {0, 1}, {1, 2}, {0, 2}, false},
                      EqualityCase{"differentElement", {1, 2}, {0, 1}, {1, 3}, {0, 1}, false},
                      EqualityCase{"differentOrder", {1, 2}, {0, 0}, {2, 1}, {0, 0}, false},
                      EqualityCase{"prefix", {1, 2}, {0, 1}, {1}, {0}, false},
                      EqualityCase{"emptyAndNot", {}, {}, {1}, {0}, false}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) { return std::string(info.param.szName); });

TEST(DblListEquality, PointerListsCompareObjectsNotPointers)
{
    PtrList left, right;
    // Distinct Counted objects with equal nValue make the lists equal, so the pointed-to objects
    // are compared, not their addresses. The lists own and free these objects.
    ASSERT_TRUE(left.add(new Counted(1)));
    ASSERT_TRUE(left.add(new Counted(2)));
    ASSERT_TRUE(right.add(new Counted(1)));
    ASSERT_TRUE(right.add(new Counted(2)));
    EXPECT_TRUE(left == right);

    ASSERT_TRUE(right.moveNext());
    // Replacing the second object with one whose value is 3 makes the lists differ.
    ASSERT_TRUE(right.setCurrent(new Counted(3)));
    EXPECT_FALSE(left == right);
}

// --- node comparisons ----------------------------------------------------

TEST(DblListNodes, ComparisonsFollowTheElement)
{
    // An object node of std::wstring takes its ordering from the string, so L"b" is less than L"c"
    // and greater than L"a".
    CKRXObjNode<std::wstring> objNode(L"b", 0);
    EXPECT_TRUE(objNode.equals(L"b"));
    EXPECT_FALSE(objNode.notEquals(L"b"));
    EXPECT_TRUE(objNode.isLess(L"c"));
    EXPECT_FALSE(objNode.isLess(L"a"));
    EXPECT_TRUE(objNode.isGreater(L"a"));
    EXPECT_FALSE(objNode.isGreater(L"b"));

    CKRXStdNode<Colour> stdNode(colGreen, 0);
    EXPECT_TRUE(stdNode.equals(colGreen));
    EXPECT_TRUE(stdNode.isLess(colBlue));
    EXPECT_TRUE(stdNode.isGreater(colRed));

    // Pointer nodes look through the pointers.
    CKRXPtrNode<std::wstring> ptrNode(new std::wstring(L"b"), 0);
    std::wstring other(L"b"), larger(L"c");
    EXPECT_TRUE(ptrNode.equals(&other));
    EXPECT_TRUE(ptrNode.isLess(&larger));
    EXPECT_FALSE(ptrNode.isGreater(&larger));
    EXPECT_FALSE(ptrNode.equals(nullptr));
    EXPECT_FALSE(ptrNode.isLess(nullptr));
}

TEST(DblListNodes, UnorderedElementsAreNeitherLessNorGreater)
{
    CKRXObjNode<Unordered> node(Unordered{1}, 0);
    Unordered larger{2};
    // With no ordering operators on the element, 1 versus 2 counts as neither less nor greater,
    // yet notEquals still sees that the values differ.
    EXPECT_FALSE(node.isLess(larger));
    EXPECT_FALSE(node.isGreater(larger));
    EXPECT_TRUE(node.notEquals(larger));
}

TEST(DblListNodes, AccessThroughTheBaseInterface)
{
    CKRXObjNode<Counted> concrete(Counted(4), 9);
    // The base reference reaches getValue, setValue and getId. A setValue through the base changes
    // the concrete node's element.
    CKRXNode<const Counted&>& node = concrete;
    EXPECT_EQ(4, node.getValue().nValue);
    node.setValue(Counted(5));
    EXPECT_EQ(5, concrete.getValue().nValue);
    EXPECT_EQ(9, node.getId());
}

// --- ownership -----------------------------------------------------------

class DblListOwnership : public CountedTest
{
};

TEST_F(DblListOwnership, PointerNodesFreeTheirObjectsOnClearAndDestruction)
{
    {
        PtrList list;
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(list.add(new Counted(i)));
        }
        // The list now owns the three objects made with new, and clear frees all of them.
        EXPECT_EQ(3, Counted::s_nLive);
        EXPECT_TRUE(list.clear());
        EXPECT_EQ(0, Counted::s_nLive);

        ASSERT_TRUE(list.add(new Counted(7)));
        // The null element adds nothing to the count, and destroying the list with it inside must
        // not fail.
        ASSERT_TRUE(list.add(nullptr)) << "a null pointer is a valid element";
        EXPECT_EQ(1, Counted::s_nLive);
    }
    // Leaving the scope destroys the list, which frees the object with value 7.
    EXPECT_EQ(0, Counted::s_nLive);
}

TEST_F(DblListOwnership, PointerListsHandOutTheOwnedPointer)
{
    PtrList list;
    // Ownership passes to the list on add, so the test never deletes pObject.
    Counted* pObject = new Counted(3);
    ASSERT_TRUE(list.add(pObject));
    const Counted* pCurrent = nullptr;
    ASSERT_TRUE(list.getCurrent(pCurrent));
    // getCurrent hands out the stored pointer itself, not a copy of the object.
    EXPECT_EQ(pObject, pCurrent);
}

TEST_F(DblListOwnership, AddedPointersHaveIdentifierZero)
{
    PtrList list;
    ASSERT_TRUE(list.add(new Counted(1)));
    ASSERT_TRUE(list.add(new Counted(2), 5));
    // Adding without an identifier gives the node 0. findId(0) finds the head here, and the values
    // read afterwards show that nothing was reordered.
    EXPECT_TRUE(list.findId(0));
    EXPECT_EQ(std::vector<int>({1, 2}), valuesOf(list));
    EXPECT_TRUE(list.findId(5));
}

TEST_F(DblListOwnership, SetCurrentFreesTheReplacedObject)
{
    PtrList list;
    ASSERT_TRUE(list.add(new Counted(1)));
    // The node frees its old object when given a new one, so only the object with value 2 stays
    // alive.
    ASSERT_TRUE(list.setCurrent(new Counted(2)));
    EXPECT_EQ(1, Counted::s_nLive) << "the replaced object was not freed";
    EXPECT_EQ(std::vector<int>{2}, valuesOf(list));

    // Handing the node the object it already holds must not free it.
    const Counted* pCurrent = nullptr;
    ASSERT_TRUE(list.getCurrent(pCurrent));
    ASSERT_TRUE(list.setCurrent(pCurrent));
    EXPECT_EQ(1, Counted::s_nLive);
    EXPECT_EQ(std::vector<int>{2}, valuesOf(list));

    // Setting null frees the last object and leaves a null element, so destroying the list has
    // nothing further to free.
    ASSERT_TRUE(list.setCurrent(nullptr));
    EXPECT_EQ(0, Counted::s_nLive);
}

TEST_F(DblListOwnership, ObjectNodesKeepTheirOwnCopies)
{
    Counted original(4);
    {
        ObjList list;
        ASSERT_TRUE(list.add(original, 0));
        // Two objects are alive: the test's original and the node's own copy.
        EXPECT_EQ(2, Counted::s_nLive);
        // Changing the original does not reach the node's copy, which still reads 4.
        original.nValue = 5;
        EXPECT_EQ(std::vector<int>{4}, valuesOf(list));
    }
    // Only the original is left alive. It is destroyed when the test body ends, before TearDown
    // checks the count.
    EXPECT_EQ(1, Counted::s_nLive);
}

// --- copies --------------------------------------------------------------

class DblListCopy : public CountedTest
{
};

TEST_F(DblListCopy, PointerListCopiesAreDeep)
{
    PtrList source;
    ASSERT_TRUE(source.add(new Counted(1)));
    ASSERT_TRUE(source.add(new Counted(2), 8));
    {
        PtrList copy;
        // The copy starts with its own object so the test can check that assignment frees old
        // contents.
        ASSERT_TRUE(copy.add(new Counted(99)));
        copy = source;
        // The 99 object is freed and two new objects are made, giving two in the source plus two
        // in the copy.
        EXPECT_EQ(4, Counted::s_nLive) << "old contents freed, two new objects";
        EXPECT_TRUE(copy == source);

        const Counted* pSource = nullptr;
        const Counted* pCopy = nullptr;
        ASSERT_TRUE(source.getCurrent(pSource));
        ASSERT_TRUE(copy.getCurrent(pCopy));
        // The heads are different objects, so the copy did not share the source's pointers.
        EXPECT_NE(pSource, pCopy);
        EXPECT_TRUE(copy.findId(8)) << "identifiers are copied";
    }
    // Destroying the copy freed only its own two objects, and the source still reads 1 and 2.
    EXPECT_EQ(2, Counted::s_nLive);
    EXPECT_EQ(std::vector<int>({1, 2}), valuesOf(source));
}

TEST_F(DblListCopy, CopyConstructionIsDeep)
{
    PtrList source;
    ASSERT_TRUE(source.add(new Counted(1)));
    // A null element is copied as null, which is why two objects are alive in the copy block and
    // not three.
    ASSERT_TRUE(source.add(nullptr));
    {
        PtrList copy(source);
        EXPECT_EQ(2, Counted::s_nLive);
        EXPECT_TRUE(copy == source);
    }
    EXPECT_EQ(1, Counted::s_nLive);
    // valuesOf reports the copied null as -1.
    EXPECT_EQ(std::vector<int>({1, -1}), valuesOf(source));
}

TEST_F(DblListCopy, ObjectListCopiesAreIndependent)
{
    ObjList source;
    ASSERT_TRUE(source.add(Counted(1), 3));
    ASSERT_TRUE(source.add(Counted(2), 4));
    ObjList copy;
    copy = source;
    EXPECT_TRUE(copy == source);

    // The copy's cursor is on its head, so setCurrent turns {1,2} into {10,2} in the copy only.
    ASSERT_TRUE(copy.setCurrent(Counted(10)));
    EXPECT_FALSE(copy == source);
    EXPECT_EQ(std::vector<int>({1, 2}), valuesOf(source));
    EXPECT_EQ(std::vector<int>({10, 2}), valuesOf(copy));
}

TEST_F(DblListCopy, CopyPlacesCursorOnHead)
{
    ObjList source;
    ASSERT_TRUE(source.add(Counted(1), 0));
    ASSERT_TRUE(source.add(Counted(2), 0));
    // The source's cursor is on its second node, but the copy's cursor is still expected on the
    // head.
    ASSERT_TRUE(source.moveNext());
    ObjList copy(source);
    Counted current;
    ASSERT_TRUE(copy.getCurrent(current));
    EXPECT_EQ(1, current.nValue);
}

TEST_F(DblListCopy, AssigningAnEmptyListEmptiesTheTarget)
{
    PtrList target;
    ASSERT_TRUE(target.add(new Counted(1)));
    PtrList empty;
    // Assigning an empty list frees the target's object and leaves it with no cursor.
    target = empty;
    EXPECT_EQ(0u, target.getCount());
    EXPECT_EQ(0, Counted::s_nLive);
    const Counted* pCurrent = nullptr;
    EXPECT_FALSE(target.getCurrent(pCurrent));
}

// A list built aside is handed over without a copy: no object is made or
// lost, the cursor is on the new head, and the old nodes go to the other.
TEST_F(DblListCopy, TakeFromHandsOverTheNodesWithTheCursorOnTheHead)
{
    PtrList built;
    ASSERT_TRUE(built.add(new Counted(1)));
    ASSERT_TRUE(built.add(new Counted(2), 7));
    ASSERT_TRUE(built.moveNext());
    {
        PtrList target;
        ASSERT_TRUE(target.add(new Counted(99)));
        // takeFrom swaps the node chains: target gets built's nodes 1 and 2, and built gets
        // target's node 99.
        target.takeFrom(built);
        // Three objects are alive (1, 2 and 99), so no element was copied or freed during the
        // handover.
        EXPECT_EQ(3, Counted::s_nLive) << "nothing copied";
        EXPECT_EQ(std::vector<int>({1, 2}), valuesOf(target));
        EXPECT_TRUE(target.findId(7));
        EXPECT_EQ(std::vector<int>({99}), valuesOf(built)) << "the old nodes went to the other list";

        PtrList fresh;
        ASSERT_TRUE(fresh.add(new Counted(5)));
        ASSERT_TRUE(fresh.add(new Counted(6)));
        ASSERT_TRUE(fresh.moveNext());
        // fresh receives target's 1 and 2 nodes. Leaving the block destroys target (5, 6) and
        // fresh (1, 2), so only built's 99 remains, which matches the 1 expected below.
        target.takeFrom(fresh);
        const Counted* pCurrent = nullptr;
        ASSERT_TRUE(target.getCurrent(pCurrent));
        EXPECT_EQ(5, pCurrent->nValue) << "cursor on the head";
    }
    EXPECT_EQ(1, Counted::s_nLive);
}

TEST_F(DblListCopy, SelfAssignmentKeepsTheContents)
{
    PtrList list;
    ASSERT_TRUE(list.add(new Counted(1)));
    ASSERT_TRUE(list.add(new Counted(2)));
    // Assigning through a reference makes the source and the target the same list. The contents
    // and the count of live objects must stay as they were.
    PtrList& alias = list;
    list = alias;
    EXPECT_EQ(2u, list.getCount());
    EXPECT_EQ(2, Counted::s_nLive);
    EXPECT_EQ(std::vector<int>({1, 2}), valuesOf(list));
}

// --- failed add ----------------------------------------------------------

// The list as seen from outside: count, element under the cursor, all
// elements in order (restoring the cursor is not possible, so the cursor is
// compared first).
template <class L>
void expectUnchanged(L& list, unsigned long ulCount, int nCursorValue, const std::vector<int>& values)
{
    // ASSERT inside this helper returns only from the helper, not from the calling test.
    EXPECT_EQ(ulCount, list.getCount());
    // Brace-initialising gives a null pointer or a default element before getCurrent fills it in.
    typename L::value_type current{};
    ASSERT_TRUE(list.getCurrent(current));
    if constexpr (std::is_pointer<typename L::value_type>::value)
    {
        EXPECT_EQ(nCursorValue, current->nValue);
    }
    else
    {
        EXPECT_EQ(nCursorValue, current.nValue);
    }
    EXPECT_EQ(values, valuesOf(list));
}

class DblListFailedAdd : public CountedTest
{
protected:
    void TearDown() override
    {
        // Global fault state is restored before the base class checks the live count, so later
        // allocations and assignments work again.
        Fragile::s_bFailAssignment = false;
        alloc_fault::disarm();
        CountedTest::TearDown();
    }
};

TEST_F(DblListFailedAdd, ElementCopyFailureLeavesListUnchanged)
{
    CKRXDblList<CKRXObjNode<Fragile>, Fragile> list;
    ASSERT_TRUE(list.add(Fragile(1), 0));
    ASSERT_TRUE(list.add(Fragile(2), 0));
    // Moving the cursor to the second node lets expectUnchanged check that a failed add does not
    // move the cursor.
    ASSERT_TRUE(list.moveNext());

    Fragile::s_bFailAssignment = true;
    // The throwing assignment happens inside add. add reports false instead of letting the
    // exception out.
    EXPECT_FALSE(list.add(Fragile(3), 0));
    // The switch is turned off before checking, because getCurrent assigns too and would fail.
    Fragile::s_bFailAssignment = false;
    expectUnchanged(list, 2, 2, {1, 2});

    // The tail link was not touched: appending works as before.
    ASSERT_TRUE(list.add(Fragile(4), 0));
    EXPECT_EQ(std::vector<int>({1, 2, 4}), valuesOf(list));
}

TEST_F(DblListFailedAdd, ElementCopyFailureOnEmptyListLeavesNoCursor)
{
    CKRXDblList<CKRXObjNode<Fragile>, Fragile> list;
    Fragile::s_bFailAssignment = true;
    // A failed first add must not leave a cursor on a node that was never linked in.
    EXPECT_FALSE(list.add(Fragile(1), 0));
    Fragile::s_bFailAssignment = false;
    EXPECT_EQ(0u, list.getCount());
    Fragile current(-1);
    EXPECT_FALSE(list.getCurrent(current));
    EXPECT_EQ(-1, current.nValue);
}

TEST_F(DblListFailedAdd, NodeAllocationFailureLeavesListUnchanged)
{
    ObjList list;
    ASSERT_TRUE(list.add(Counted(1), 0));
    ASSERT_TRUE(list.add(Counted(2), 0));
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_FALSE(list.add(Counted(3), 0));
        // failed() confirms that the injected fault actually fired, so the false return came from
        // the allocation.
        EXPECT_TRUE(alloc_fault::failed());
    }
    // The cursor is still on the head (1), because add never moves it when the list is not empty.
    expectUnchanged(list, 2, 1, {1, 2});
    ASSERT_TRUE(list.add(Counted(4), 0));
    EXPECT_EQ(std::vector<int>({1, 2, 4}), valuesOf(list));
}

TEST_F(DblListFailedAdd, PointerListFreesTheObjectItCouldNotTake)
{
    PtrList list;
    ASSERT_TRUE(list.add(new Counted(1)));
    // This object is handed to an add that fails. The test expects the list to free it, so the
    // test never deletes it.
    Counted* pObject = new Counted(2);
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_FALSE(list.add(pObject));
        EXPECT_TRUE(alloc_fault::failed());
    }
    EXPECT_EQ(1, Counted::s_nLive) << "the refused object must not leak";
    expectUnchanged(list, 1, 1, {1});
}

TEST_F(DblListFailedAdd, ValueNodeAllocationFailure)
{
    IntList list = makeIntList({1}, {0});
    {
        alloc_fault::Scope failNextAllocation;
        // For an int list the node is the only allocation, so failing it must leave the single
        // element in place.
        EXPECT_FALSE(list.add(2, 0));
    }
    EXPECT_EQ(std::vector<int>{1}, valuesOf(list));
    EXPECT_EQ(1u, list.getCount());
}

// A copy that runs out of memory halfway keeps what it copied and frees the
// object whose node could not be made.
TEST_F(DblListFailedAdd, PointerCopyFailureKeepsTheCopiedPrefix)
{
    PtrList source;
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(source.add(new Counted(i)));
    }
    PtrList copy;
    {
        // Per element: the object, then its node. Fail the second node.
        alloc_fault::Scope failAllocation(3);
        copy = source;
        EXPECT_TRUE(alloc_fault::failed());
    }
    // Only element one made it into the copy. Elements two and three were never reached.
    EXPECT_EQ(std::vector<int>{1}, valuesOf(copy));
    EXPECT_EQ(4, Counted::s_nLive);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), valuesOf(source));
}

TEST_F(DblListFailedAdd, FailedSetCurrentReportsFalse)
{
    CKRXDblList<CKRXObjNode<Fragile>, Fragile> list;
    ASSERT_TRUE(list.add(Fragile(1), 0));
    Fragile::s_bFailAssignment = true;
    EXPECT_FALSE(list.setCurrent(Fragile(2)));
    Fragile current(-1);
    EXPECT_FALSE(list.getCurrent(current)) << "getCurrent assigns too, so it fails as well";
    EXPECT_EQ(-1, current.nValue);
    Fragile::s_bFailAssignment = false;
    ASSERT_TRUE(list.getCurrent(current));
    EXPECT_EQ(1, current.nValue);
}

// --- lists of the library's strings -------------------------------------------

typedef CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> StringList;

std::wstring textOf(const CKRXWCharString& s)
{
    // getWideBuffer is read only for a valid string. Any other string becomes an empty wstring.
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

TEST(DblListStrings, TokensKeepTheirNumbersAndTexts)
{
    StringList tokens;
    // The empty middle text checks that an empty string is stored and handed back unchanged.
    const wchar_t* texts[] = {L"krxlkw_windows_hook.dll", L"", L"krxlkw_keyboard_hook.dll"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tokens.add(CKRXWCharString(texts[i]), i));

    CKRXWCharString current(L"untouched");
    // Looking the identifiers up from last to first shows that findId searches from the head.
    // After findId(2) the cursor is on the tail, where a forward search from the cursor would miss
    // ids 1 and 0.
    for (int i = 2; i >= 0; --i)
    {
        ASSERT_TRUE(tokens.findId(i));
        ASSERT_TRUE(tokens.getCurrent(current));
        EXPECT_EQ(texts[i], textOf(current));
    }

    StringList copy(tokens);
    EXPECT_TRUE(copy == tokens);
    ASSERT_TRUE(copy.findId(1));
    // Replacing the copy's id-1 element leaves the source's empty string untouched.
    ASSERT_TRUE(copy.setCurrent(CKRXWCharString(L"x")));
    EXPECT_FALSE(copy == tokens);
    ASSERT_TRUE(tokens.findId(1));
    ASSERT_TRUE(tokens.getCurrent(current));
    EXPECT_EQ(L"", textOf(current));
}

TEST(DblListStrings, StringNodesUseTheStringOrdering)
{
    CKRXObjNode<CKRXWCharString> node(CKRXWCharString(L"b"), 0);
    EXPECT_TRUE(node.isLess(CKRXWCharString(L"c")));
    EXPECT_TRUE(node.isGreater(CKRXWCharString(L"a")));
    EXPECT_TRUE(node.equals(CKRXWCharString(L"b")));
    // "B" differs from "b", so the string comparison is case-sensitive.
    EXPECT_TRUE(node.notEquals(CKRXWCharString(L"B")));
}

TEST(DblListStrings, PointerListOfStringsCopiesDeep)
{
    // The list type is named with only the node parameter here.
    CKRXDblList<CKRXPtrNode<CKRXWCharString>> source;
    ASSERT_TRUE(source.add(new CKRXWCharString(L"Software\\Norvik\\Vaultrix")));
    auto* pCopy = new CKRXDblList<CKRXPtrNode<CKRXWCharString>>(source);
    const CKRXWCharString* pFromCopy = nullptr;
    ASSERT_TRUE(pCopy->getCurrent(pFromCopy));
    // The copy is destroyed first. pFromCopy is only compared as an address afterwards and is
    // never dereferenced, while the source's object must still read its text.
    delete pCopy;

    const CKRXWCharString* pFromSource = nullptr;
    ASSERT_TRUE(source.getCurrent(pFromSource));
    EXPECT_NE(pFromSource, pFromCopy);
    EXPECT_EQ(L"Software\\Norvik\\Vaultrix", textOf(*pFromSource));
}

// --- what the list logs ------------------------------------------------------

TEST_F(DblListFailedAdd, AllocationFailureIsLoggedOnceAsMemAlloc)
{
    IntList list;
    // The capture collects what the list logs while it is in scope, with tracing off.
    krxtest::LogCapture capture(krxtest::Tracing::Off);
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_FALSE(list.add(1, 0));
    }
    // A single failed allocation must produce exactly one record, not one per layer that sees the
    // failure.
    ASSERT_EQ(1u, capture.records().size());
    const krxtest::LoggedRecord& record = capture.records()[0];
    EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD), record.level);
    EXPECT_EQ(L"Unable to allocate memory ( pNewNode )", record.message);
    EXPECT_EQ(L"CKRXDblList", record.className);
    EXPECT_EQ(L"add", record.methodName);
    EXPECT_EQ(L"krx_dbllist.h", record.sourceFile);
}

TEST_F(DblListFailedAdd, ForeignExceptionIsLoggedOnceAsUnhandled)
{
    CKRXDblList<CKRXObjNode<Fragile>, Fragile> list;
    krxtest::LogCapture capture(krxtest::Tracing::Off);
    Fragile::s_bFailAssignment = true;
    // Fragile's std::runtime_error is caught inside add and logged once as unhandled instead of
    // being passed to the caller.
    EXPECT_FALSE(list.add(Fragile(1), 0));
    ASSERT_EQ(1u, capture.records().size());
    EXPECT_EQ(L"An unhandled exception occurred", capture.records()[0].message);
    EXPECT_EQ(L"krx_dbllist.h", capture.records()[0].sourceFile);
}

// An element whose destructor throws: the pointer node reports it as a warning
// and the list goes on releasing the other nodes.
struct Grumpy
{
    static int s_nDestroyed;
    bool bThrowOnDestroy = false;
    // Destructors are noexcept by default, where a throw would call std::terminate.
    // noexcept(false) lets this one throw.
    ~Grumpy() noexcept(false)
    {
        // The counter is raised before the throw, so the throwing object is counted as destroyed
        // too.
        ++s_nDestroyed;
        if (bThrowOnDestroy)
            throw std::runtime_error("refusing to go");
    }
};
int Grumpy::s_nDestroyed = 0;

TEST(DblListRelease, ThrowingElementDestructorIsLoggedAndClearGoesOn)
{
    // There is no fixture to reset this static, so the test resets it itself.
    Grumpy::s_nDestroyed = 0;
    CKRXDblList<CKRXPtrNode<Grumpy>> list;
    Grumpy* pGrumpy = new Grumpy;
    pGrumpy->bThrowOnDestroy = true;
    ASSERT_TRUE(list.add(new Grumpy));
    ASSERT_TRUE(list.add(pGrumpy));
    ASSERT_TRUE(list.add(new Grumpy));

    krxtest::LogCapture capture(krxtest::Tracing::Off);
    EXPECT_TRUE(list.clear());
    EXPECT_EQ(0u, list.getCount());
    // All three destructors ran, so clear went on past the throwing element in the middle.
    EXPECT_EQ(3, Grumpy::s_nDestroyed);
    // Only the throwing element is logged, as a single warning from the pointer node's destructor.
    ASSERT_EQ(1u, capture.records().size());
    EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_WARNING), capture.records()[0].level);
    EXPECT_EQ(L"Unable to free memory ( m_pPointer )", capture.records()[0].message);
    EXPECT_EQ(L"~CKRXPtrNode", capture.records()[0].methodName);
}

// List operations are not traced, and successful ones log nothing.
TEST_F(CountedTest, SuccessfulOperationsLogNothingEvenWhileTracing)
{
    // Tracing is on, yet adds, lookups, a failed moveNext, a copy, a comparison and a clear must
    // leave no record.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    PtrList list;
    ASSERT_TRUE(list.add(new Counted(1)));
    ASSERT_TRUE(list.add(new Counted(2), 3));
    EXPECT_TRUE(list.findId(3));
    EXPECT_FALSE(list.findId(4));
    EXPECT_FALSE(list.moveNext());
    PtrList copy(list);
    EXPECT_TRUE(copy == list);
    EXPECT_TRUE(list.clear());
    EXPECT_TRUE(capture.records().empty());
}

}  // namespace
