// alloc_fault.h - makes one chosen allocation of the test program fail.
//
// The test program replaces the global operator new (alloc_fault.cpp); it
// behaves as usual until armed. failAllocationAfter(n) lets n more
// allocations succeed and makes the next one fail (std::bad_alloc, or null
// for the nothrow forms); after that one failure everything succeeds again.
#pragma once

namespace alloc_fault
{

void failAllocationAfter(unsigned long ulSucceeding);
void disarm();
// True once the armed failure has happened (reset by failAllocationAfter).
bool failed();

// Arms in its constructor, disarms in its destructor.
class Scope
{
public:
    explicit Scope(unsigned long ulSucceeding = 0) { failAllocationAfter(ulSucceeding); }
    ~Scope() { disarm(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace alloc_fault
