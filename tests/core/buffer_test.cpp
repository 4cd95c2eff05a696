// CKRXBuffer<T>: counts, zero-fill, copy semantics, bounds and the texts of
// its bad-argument reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "krx_log_capture.h"
#include "krx_buffer.h"

// Every member compiles for both element types the library uses.
template class CKRXBuffer<unsigned char>;
// An explicit instantiation compiles every member of the class, while implicit instantiation
// compiles only the members a test calls, so a member that breaks for one element type fails the
// build here.
template class CKRXBuffer<unsigned short>;

namespace
{
using krxtest::badArgumentMessage;


// Both element types are needed: the conversion tests turn one into the other.
typedef CKRXBuffer<unsigned short> UnitBuffer;
typedef CKRXBuffer<unsigned char> ByteBuffer;
typedef std::vector<unsigned short> Units;

// An empty vector becomes a null source rather than whatever data() returns for it, so empty
// inputs always take the constructor's null-source path. The size is narrowed to unsigned long,
// which the small test vectors fit.
UnitBuffer unitsOf(const Units& units)
{
    return UnitBuffer(units.empty() ? nullptr : units.data(), static_cast<unsigned long>(units.size()));
}

// Copies the elements out so cases can be compared with EXPECT_EQ; a null block gives an empty
// vector without reading through null.
template <typename T>
std::vector<T> contents(const CKRXBuffer<T>& buffer)
{
    const T* p = buffer.getBuffer();
    return p == nullptr ? std::vector<T>() : std::vector<T>(p, p + buffer.getNumElems());
}

// The invariant every operation keeps.
template <typename T>
void expectConsistent(const CKRXBuffer<T>& buffer)
{
    // A block is held exactly when the count is non-zero: an empty buffer keeps no block, and a
    // block is never reported with count 0.
    EXPECT_EQ(buffer.getBuffer() == nullptr, buffer.getNumElems() == 0);
}

// The captured log behind messages() and clearLog() lets cases check which reports an operation
// made, or that it made none.
class BufferTest : public krxtest::LogCaptureTest
{
};

// --- Construction -----------------------------------------------------------

struct ConstructCase
{
    const char* name;
    Units source;
    // When set, null is passed and source is not read.
    bool nullSource;
    unsigned long count;
    // Number of zeroed elements placed before the copied source.
    unsigned long offset;
    Units expected;
};

TEST_F(BufferTest, ConstructionFromSourceCountAndOffset)
{
    // Worked case "offset leaves leading zeros": count 2 plus offset 3 gives 5 elements, indexes 0
    // to 2 zero and 7, 8 at 3 and 4. With a null source the length is the count alone (4 zeros,
    // offset dropped), and count 0 stays empty even with offset 5.
    const ConstructCase cases[] = {
        {"null source ignores the offset", {}, true, 4, 2, {0, 0, 0, 0}},
        {"offset leaves leading zeros", {7, 8}, false, 2, 3, {0, 0, 0, 7, 8}},
        {"no offset copies", {1, 2, 3}, false, 3, 0, {1, 2, 3}},
        {"count below the source takes its head", {1, 2, 3}, false, 2, 0, {1, 2}},
        {"count 0 stays empty", {1, 2}, false, 0, 5, {}},
        {"null source, count 0", {}, true, 0, 0, {}},
    };
    for (const ConstructCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnitBuffer buffer(c.nullSource ? nullptr : c.source.data(), c.count, c.offset);
        EXPECT_EQ(contents(buffer), c.expected);
        expectConsistent(buffer);
    }
    // No case is a bad argument, so nothing may have been logged.
    EXPECT_TRUE(messages().empty());
}

TEST_F(BufferTest, CountConstructorGivesZeroedElements)
{
    ByteBuffer bytes(6);
    EXPECT_EQ(contents(bytes), std::vector<unsigned char>(6, 0));
    // Count 0 must give no block at all, not a zero-length one.
    ByteBuffer none(0);
    EXPECT_EQ(none.getBuffer(), nullptr);
    EXPECT_EQ(none.getNumElems(), 0UL);
}

TEST_F(BufferTest, OffsetThatOverflowsCountIsRefusedByTheConstructor)
{
    unsigned short source[2] = {1, 2};
    // Count 2 plus offset 0xFFFFFFFF does not fit 32 bits; the constructor must throw and report
    // instead of building a block from a wrapped size.
    EXPECT_THROW(UnitBuffer(source, 2, 0xFFFFFFFFUL), CKRXLogging);
    EXPECT_FALSE(messages().empty());
}

// --- allocate / release / resize ----------------------------------------------

TEST_F(BufferTest, AllocateZeroEmptiesAFilledBuffer)
{
    UnitBuffer buffer = unitsOf({1, 2, 3});
    // Answers true and leaves the same state as a default-constructed buffer.
    EXPECT_TRUE(buffer.allocate(0));
    EXPECT_EQ(buffer.getBuffer(), nullptr);
    EXPECT_EQ(buffer.getNumElems(), 0UL);
}

TEST_F(BufferTest, AllocateReplacesContentsWithZeros)
{
    UnitBuffer buffer = unitsOf({9, 9, 9});
    // Unlike resize, allocate keeps nothing: the three 9s become five zeros.
    ASSERT_TRUE(buffer.allocate(5));
    EXPECT_EQ(contents(buffer), Units(5, 0));
}

TEST_F(BufferTest, ReleaseEmptiesAndMayBeRepeated)
{
    UnitBuffer buffer = unitsOf({1, 2});
    EXPECT_TRUE(buffer.release());
    expectConsistent(buffer);
    EXPECT_EQ(buffer.getNumElems(), 0UL);
    // Releasing an already empty buffer still answers true.
    EXPECT_TRUE(buffer.release());
}

struct ResizeCase
{
    const char* name;
    Units before;
    unsigned long count;
    Units after;
};

TEST_F(BufferTest, ResizeKeepsTheHeadAndZeroFillsGrowth)
{
    // Resize keeps the first min(old, new) elements and zero-fills the rest: 3 to 5 keeps 1, 2, 3
    // and adds 0, 0.
    const ResizeCase cases[] = {
        {"grow 3 to 5", {1, 2, 3}, 5, {1, 2, 3, 0, 0}},
        {"shrink 5 to 2", {1, 2, 3, 4, 5}, 2, {1, 2}},
        {"same size", {1, 2}, 2, {1, 2}},
        {"to 0", {1, 2}, 0, {}},
        {"from empty", {}, 3, {0, 0, 0}},
    };
    for (const ResizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnitBuffer buffer = unitsOf(c.before);
        EXPECT_TRUE(buffer.resize(c.count));
        EXPECT_EQ(contents(buffer), c.after);
        expectConsistent(buffer);
    }
}

TEST_F(BufferTest, WipeZeroesTheBlockAndFailsWithoutOne)
{
    UnitBuffer buffer = unitsOf({5, 6, 7});
    // The count stays 3; only the elements are zeroed. A default buffer has no block, so wipe
    // answers false.
    EXPECT_TRUE(buffer.wipe());
    EXPECT_EQ(contents(buffer), Units(3, 0));
    UnitBuffer empty;
    EXPECT_FALSE(empty.wipe());
}

// --- Copy semantics -----------------------------------------------------------

TEST_F(BufferTest, CopiesAreDeepAndIndependent)
{
    UnitBuffer original = unitsOf({1, 2, 3});
    UnitBuffer constructed(original);
    UnitBuffer assigned;
    assigned = original;
    // Distinct blocks, so the writes through operator[] below must not reach the original.
    ASSERT_NE(constructed.getBuffer(), original.getBuffer());
    ASSERT_NE(assigned.getBuffer(), original.getBuffer());
    constructed[0] = 40;
    assigned[1] = 50;
    EXPECT_EQ(contents(original), (Units{1, 2, 3}));
    EXPECT_EQ(contents(constructed), (Units{40, 2, 3}));
    EXPECT_EQ(contents(assigned), (Units{1, 50, 3}));
}

TEST_F(BufferTest, AssignmentOfEmptyEmptiesAndSelfAssignmentKeeps)
{
    UnitBuffer buffer = unitsOf({1, 2});
    UnitBuffer& same = buffer;
    // Self-assignment through a reference: the contents must survive, so the block cannot be
    // dropped before it is copied from.
    buffer = same;
    EXPECT_EQ(contents(buffer), (Units{1, 2}));
    buffer = UnitBuffer();
    EXPECT_EQ(buffer.getNumElems(), 0UL);
    expectConsistent(buffer);
}

// --- operator[] -----------------------------------------------------------------

TEST_F(BufferTest, IndexAtOrPastTheCountThrowsOutOfTheCall)
{
    UnitBuffer buffer = unitsOf({1, 2, 3});
    const UnitBuffer& constBuffer = buffer;
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(constBuffer[0], 1);
    // Index 3 is one past the end; 0xFFFFFFFF probes a bound check that a wrapping or signed
    // comparison would miss.
    const unsigned long badIndexes[] = {3, 4, 0xFFFFFFFFUL};
    for (unsigned long index : badIndexes)
    {
        SCOPED_TRACE(index);
        EXPECT_THROW(buffer[index], CKRXIndexOutOfBoundsException);
        EXPECT_THROW(constBuffer[index], CKRXIndexOutOfBoundsException);
    }
    UnitBuffer empty;
    EXPECT_THROW(empty[0], CKRXIndexOutOfBoundsException);
    try
    {
        // The value is unused; only the exception and its record's message are checked.
        buffer[3];
        FAIL() << "no exception";
    }
    catch (const CKRXIndexOutOfBoundsException& e)
    {
        EXPECT_STREQ(e.getRecord().message.get(), L"Index out of array bounds");
    }
}

// --- append / write ---------------------------------------------------------------

TEST_F(BufferTest, AppendAddsEveryElementAtTheEnd)
{
    // Null with count 0 gives the same empty buffer as the default constructor.
    ByteBuffer bytes(nullptr, 0);
    unsigned char first[] = {1, 2};
    unsigned char second[] = {3};
    EXPECT_TRUE(bytes.append(ByteBuffer(first, 2)));
    bytes += ByteBuffer(second, 1);
    EXPECT_EQ(contents(bytes), (std::vector<unsigned char>{1, 2, 3}));
    // Appending an empty buffer succeeds and leaves the count at 3.
    EXPECT_TRUE(bytes.append(ByteBuffer()));
    EXPECT_EQ(bytes.getNumElems(), 3UL);
}

TEST_F(BufferTest, AppendingABufferToItselfDoublesIt)
{
    UnitBuffer buffer = unitsOf({1, 2, 3});
    // The source is the target itself, so it must be read before the block is replaced: 3 units
    // become 6, append at offset 6 (the count) makes 12, and writing all 12 over itself at offset
    // 0 keeps 12.
    EXPECT_TRUE(buffer.append(buffer));
    EXPECT_EQ(contents(buffer), (Units{1, 2, 3, 1, 2, 3}));
    EXPECT_TRUE(buffer.append(buffer, 6));
    EXPECT_EQ(buffer.getNumElems(), 12UL);
    EXPECT_TRUE(buffer.write(buffer, 0, false));
    EXPECT_EQ(buffer.getNumElems(), 12UL);
}

struct OffsetCase
{
    const char* name;
    Units target;
    Units other;
    unsigned long offset;
    // Append cases leave it false; only write reads it.
    bool grow;             // write only
    bool succeeds;
    Units result;
    // When null, the case must log nothing.
    const wchar_t* report;  // bad-argument text, or null
};

TEST_F(BufferTest, AppendAtAnOffset)
{
    // Append keeps the target's first offset elements and puts other behind them: offset 1 on {1,
    // 2, 3, 4} with {7} gives {1, 7}. An offset past the count is refused with the target
    // unchanged and one report.
    const OffsetCase cases[] = {
        {"offset equal to the count appends", {1, 2}, {7, 8}, 2, false, true, {1, 2, 7, 8}, nullptr},
        {"offset inside truncates behind the written elements", {1, 2, 3, 4}, {7}, 1, false, true, {1, 7},
         nullptr},
        {"offset 0 replaces", {1, 2, 3}, {7, 8}, 0, false, true, {7, 8}, nullptr},
        {"offset past the count", {1, 2}, {7}, 3, false, false, {1, 2},
         L"A bad argument was provided ( ulOffset ). can't append a buffer at an offset past the bounds of this buffer"},
        {"huge offset", {1, 2}, {7}, 0xFFFFFFFFUL, false, false, {1, 2},
         L"A bad argument was provided ( ulOffset ). can't append a buffer at an offset past the bounds of this buffer"},
    };
    for (const OffsetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        clearLog();
        UnitBuffer buffer = unitsOf(c.target);
        EXPECT_EQ(buffer.append(unitsOf(c.other), c.offset), c.succeeds);
        EXPECT_EQ(contents(buffer), c.result);
        if (c.report != nullptr)
            EXPECT_EQ(messages(), std::vector<std::wstring>{c.report});
        else
            EXPECT_TRUE(messages().empty());
    }
}

TEST_F(BufferTest, WriteAtAnOffset)
{
    const wchar_t* overrun = L"A bad argument was provided ( buffer ). buffer + offset will overrun this buffer";
    // Write fits when offset plus the other's count is at most the count: 1 + 2 and 2 + 2 fit in
    // 4, 3 + 2 = 5 does not. With grow the buffer extends to 5. 0xFFFFFFFF + 2 wraps to 1 in 32
    // bits yet must still be an overrun. An empty other is refused even with grow.
    const OffsetCase cases[] = {
        {"fits: count unchanged", {1, 2, 3, 4}, {7, 8}, 1, false, true, {1, 7, 8, 4}, nullptr},
        {"fits exactly at the end", {1, 2, 3, 4}, {7, 8}, 2, false, true, {1, 2, 7, 8}, nullptr},
        {"overrun without grow", {1, 2, 3, 4}, {7, 8}, 3, false, false, {1, 2, 3, 4}, overrun},
        {"overrun with grow", {1, 2, 3, 4}, {7, 8}, 3, true, true, {1, 2, 3, 7, 8}, nullptr},
        {"offset that would wrap round 32 bits", {1, 2, 3, 4}, {7, 8}, 0xFFFFFFFFUL, false, false,
         {1, 2, 3, 4}, overrun},
        {"empty other", {1, 2}, {}, 0, true, false, {1, 2},
         L"A bad argument was provided ( buffer ). buffer is of zero size - can't write"},
    };
    for (const OffsetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        clearLog();
        UnitBuffer buffer = unitsOf(c.target);
        EXPECT_EQ(buffer.write(unitsOf(c.other), c.offset, c.grow), c.succeeds);
        EXPECT_EQ(contents(buffer), c.result);
        if (c.report != nullptr)
            EXPECT_EQ(messages(), std::vector<std::wstring>{c.report});
        else
            EXPECT_TRUE(messages().empty());
    }
}

// --- read -----------------------------------------------------------------------------

struct ReadCase
{
    const char* name;
    unsigned long offset;
    unsigned long count;
    bool succeeds;
    // The count read writes back through its reference.
    unsigned long countAfter;
    Units result;
};

TEST_F(BufferTest, ReadStaysInsideTheBlockWhateverTheOffsetAndCount)
{
    const std::wstring tooMany =
        L"A bad argument was provided ( ulNumElems + ulOffset ). can't read more elements than are in this buffer";
    // Read replaces result's contents with count elements from offset. On failure result is
    // emptied and the count becomes the elements left from offset: 4 minus offset, never below 0,
    // so "one too many" (offset 2) gives 2. "Sum exactly 2^32" (1 + 0xFFFFFFFF) wraps to 0, which
    // a plain sum check would pass. A count of 0 succeeds at any offset.
    const ReadCase cases[] = {
        {"inside", 1, 2, true, 2, {2, 3}},
        {"all", 0, 4, true, 4, {1, 2, 3, 4}},
        {"nothing", 2, 0, true, 0, {}},
        {"nothing, offset past the end", 9, 0, true, 0, {}},
        {"one too many", 2, 3, false, 2, {}},
        {"offset at the end", 4, 1, false, 0, {}},
        {"offset past the end", 5, 1, false, 0, {}},
        // Offset + count wraps round 32 bits to a small number.
        {"count near 2^32", 2, 0xFFFFFFFFUL, false, 2, {}},
        {"offset near 2^32", 0xFFFFFFFFUL, 2, false, 0, {}},
        {"sum exactly 2^32", 1, 0xFFFFFFFFUL, false, 3, {}},
        // Offset + count overflows a signed 32-bit value.
        {"both near 2^31", 0x7FFFFFFFUL, 0x7FFFFFFFUL, false, 0, {}},
        {"count 2^31", 1, 0x80000000UL, false, 3, {}},
        {"count 2^31 + 2", 2, 0x80000002UL, false, 2, {}},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        clearLog();
        // A fresh source each case; the final check shows a read never alters its source.
        UnitBuffer buffer = unitsOf({1, 2, 3, 4});
        UnitBuffer result = unitsOf({9, 9});
        unsigned long count = c.count;
        EXPECT_EQ(buffer.read(result, c.offset, count), c.succeeds);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(contents(result), c.result);
        EXPECT_EQ(contents(buffer), (Units{1, 2, 3, 4}));
        if (c.succeeds)
            EXPECT_TRUE(messages().empty());
        else
            EXPECT_EQ(messages(), std::vector<std::wstring>{tooMany});
    }
}

TEST_F(BufferTest, ReadIntoItself)
{
    UnitBuffer buffer = unitsOf({1, 2, 3, 4});
    unsigned long count = 2;
    // Reading into itself: elements 1 and 2 are taken before the block is replaced, leaving {2,
    // 3}.
    EXPECT_TRUE(buffer.read(buffer, 1, count));
    EXPECT_EQ(contents(buffer), (Units{2, 3}));
}

TEST_F(BufferTest, ReadIntoCallerMemory)
{
    unsigned char source[] = {10, 20, 30, 40};
    ByteBuffer bytes(source, 4);
    unsigned char target[4] = {0xEE, 0xEE, 0xEE, 0xEE};

    unsigned long count = 2;
    // Raw memory gets exactly count elements; the rest keeps 0xEE.
    EXPECT_TRUE(bytes.read(target, 2, count));
    EXPECT_EQ(std::vector<unsigned char>(target, target + 4), (std::vector<unsigned char>{30, 40, 0xEE, 0xEE}));

    count = 0xFFFFFFFFUL;
    // Only 1 element is left from offset 3, so the read fails, the count becomes 1 and target[2]
    // stays untouched.
    EXPECT_FALSE(bytes.read(target + 2, 3, count));
    EXPECT_EQ(count, 1UL);
    EXPECT_EQ(target[2], 0xEE);

    clearLog();
    count = 1;
    // A null destination is refused before anything is copied, with the pBuffer report.
    EXPECT_FALSE(bytes.read(static_cast<unsigned char*>(nullptr), 0, count));
    EXPECT_EQ(messages(), std::vector<std::wstring>{badArgumentMessage(L"pBuffer", L"value is NULL")});
}

// --- Conversions ----------------------------------------------------------------------

TEST_F(BufferTest, UnitsToBytesInMemoryOrder)
{
    // Each unit becomes its low byte then its high byte, as a little-endian host stores it: 0x4241
    // gives 0x41, 0x42.
    UnitBuffer units = unitsOf({0x4241, 0x0043});
    EXPECT_EQ(contents(units.toByteBuffer()), (std::vector<unsigned char>{0x41, 0x42, 0x43, 0x00}));
    EXPECT_EQ(UnitBuffer().toByteBuffer().getNumElems(), 0UL);
}

TEST_F(BufferTest, BytesToUnitsCompletesAnOddByteWithZero)
{
    // Bytes pair low byte first; an odd last byte gets a zero high byte, so 3 bytes give 2 units
    // with 0x43 becoming 0x0043.
    const struct
    {
        std::vector<unsigned char> bytes;
        Units units;
    } cases[] = {
        {{0x41, 0x42, 0x43}, {0x4241, 0x0043}},
        {{0x41, 0x42}, {0x4241}},
        {{0xFF}, {0x00FF}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        ByteBuffer bytes(c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<unsigned long>(c.bytes.size()));
        EXPECT_EQ(contents(bytes.toUnitBuffer()), c.units);
    }
}

// --- Running out of memory ---------------------------------------------------------

TEST_F(BufferTest, ConstructorsThrowWhenTheBlockCannotBeObtained)
{
    // Made before arming, so the armed failure hits the constructor's own block.
    UnitBuffer source = unitsOf({1, 2, 3});
    unsigned short units[2] = {1, 2};
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_THROW(UnitBuffer(4), CKRXBufferInitException);
    }
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_THROW(UnitBuffer(units, 2, 1), CKRXBufferInitException);
    }
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_THROW(UnitBuffer copy(source), CKRXBufferInitException);
    }
    std::vector<std::wstring> logged = messages();
    // Each of the three constructors reports the failed block exactly once; the init report may be
    // logged more often.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), L"Unable to allocate memory ( m_pBuffer )"), 3);
    EXPECT_GE(std::count(logged.begin(), logged.end(), L"Unable to initialize CKRXBuffer"), 3);
}

TEST_F(BufferTest, OperationsThatCannotGetMemoryLeaveTheBufferEmpty)
{
    // Each operation's first allocation is the buffer's new block.
    const struct
    {
        const char* name;
        bool (*operation)(UnitBuffer& buffer, const UnitBuffer& other);
    } cases[] = {
        {"allocate", [](UnitBuffer& b, const UnitBuffer&) { return b.allocate(5); }},
        {"resize", [](UnitBuffer& b, const UnitBuffer&) { return b.resize(5); }},
        {"append", [](UnitBuffer& b, const UnitBuffer& other) { return b.append(other); }},
        {"append at an offset", [](UnitBuffer& b, const UnitBuffer& other) { return b.append(other, 1); }},
        {"write with growth", [](UnitBuffer& b, const UnitBuffer& other) { return b.write(other, 2, true); }},
        {"assignment", [](UnitBuffer& b, const UnitBuffer& other) {
             // Assignment answers nothing, so the count comparison stands in: 0 against 2 under
             // the failure.
             b = other;
             return b.getNumElems() == other.getNumElems();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The buffer starts with three elements, so an operation that kept its old block would
        // show a non-zero count below.
        UnitBuffer buffer = unitsOf({1, 2, 3});
        const UnitBuffer other = unitsOf({7, 8});
        clearLog();
        bool succeeded = true;
        {
            alloc_fault::Scope failNextAllocation;
            succeeded = c.operation(buffer, other);
            // Confirms the armed failure happened inside the operation, not that it answered false
            // for another reason.
            EXPECT_TRUE(alloc_fault::failed());
        }
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(buffer.getNumElems(), 0UL);
        expectConsistent(buffer);
        std::vector<std::wstring> logged = messages();
        EXPECT_NE(std::find(logged.begin(), logged.end(), L"Unable to allocate memory ( m_pBuffer )"), logged.end());
    }
}

TEST_F(BufferTest, ReadThatCannotGetMemoryFails)
{
    UnitBuffer buffer = unitsOf({1, 2, 3});
    UnitBuffer result = unitsOf({9});
    unsigned long count = 2;
    {
        alloc_fault::Scope failNextAllocation;
        // The only allocation is result's new block; its failure must empty result, leave the
        // source whole and log exactly one report.
        EXPECT_FALSE(buffer.read(result, 0, count));
    }
    EXPECT_EQ(result.getNumElems(), 0UL);
    EXPECT_EQ(contents(buffer), (Units{1, 2, 3}));
    EXPECT_EQ(messages(), std::vector<std::wstring>{L"Unable to allocate memory ( m_pBuffer )"});
}

}  // namespace
