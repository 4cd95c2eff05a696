// alloc_fault.h - makes one chosen allocation of the test program fail, and
// catches writes outside the blocks it hands out.
//
// The test program replaces the global operator new and operator delete
// (alloc_fault.cpp); new behaves as usual until armed. failAllocationAfter(n)
// lets n more allocations succeed and makes the next one fail
// (std::bad_alloc, or null for the nothrow forms); after that one failure
// everything succeeds again.
//
// Heap guard: every block is handed out between a header and a run of
// guard bytes, which operator delete checks before freeing. A block written
// past its end (or before its start) is counted as damaged; each sweep
// below fails the test on the run that damaged one, and the program's end
// fails if any block was damaged at all. So an overrun fails the test
// instead of corrupting the heap.
#pragma once

#include <gtest/gtest.h>

namespace alloc_fault
{

void failAllocationAfter(unsigned long ulSucceeding);
void disarm();
// True once the armed failure has happened (reset by failAllocationAfter).
bool failed();
// How many blocks operator delete found written outside their bounds since
// the program started.
unsigned long damagedBlocks();

// Arms in its constructor, disarms in its destructor.
class Scope
{
public:
    explicit Scope(unsigned long ulSucceeding = 0) { failAllocationAfter(ulSucceeding); }
    ~Scope() { disarm(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// What one run of a sweep saw.
struct SweepRun
{
    unsigned long ulSucceeding;  // allocations let through before the armed failure
    bool bSucceeded;             // the operation's answer
    bool bFailedAllocation;      // the armed failure happened (or an exception escaped)
};

// Sweeps an operation through every allocation it makes: for n = 0, 1, 2,
// ... calls prepare() unarmed, then act() with allocation n armed to fail,
// then check(run) unarmed, until a run completes without the armed failure
// or ulMaxRuns runs have been made. An exception out of act() is a test
// failure and counts as a failed allocation; so is a block damaged (see the
// heap guard above) by the time check() returns. Returns whether a run
// completed; check() sees that run too, last.
template <class Prepare, class Act, class Check>
bool sweepAllocationFailures(unsigned long ulMaxRuns, Prepare prepare, Act act, Check check)
{
    for (unsigned long ulSucceeding = 0; ulSucceeding < ulMaxRuns; ++ulSucceeding)
    {
        prepare();
        const unsigned long ulDamagedBefore = damagedBlocks();
        SweepRun run{ulSucceeding, false, false};
        try
        {
            Scope failAllocation(ulSucceeding);
            run.bSucceeded = act();
            run.bFailedAllocation = failed();
        }
        catch (...)
        {
            ADD_FAILURE() << "exception out of the operation, allocation " << ulSucceeding;
            run.bFailedAllocation = true;
        }
        check(run);
        EXPECT_EQ(ulDamagedBefore, damagedBlocks())
            << "a heap block was written outside its bounds, allocation " << ulSucceeding << " failing";
        if (!run.bFailedAllocation)
        {
            return true;
        }
    }
    return false;
}

}  // namespace alloc_fault
