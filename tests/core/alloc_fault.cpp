// Replacement of the global operator new for provoking allocation failures.
// libstdc++ routes the array and nothrow forms through this one, and its
// operator delete frees with free(), which matches malloc below.
#include "alloc_fault.h"

#include <cstdlib>
#include <new>

namespace
{
bool g_bArmed = false;
bool g_bFailed = false;
unsigned long g_ulSucceeding = 0;

// Decides for one allocation; the armed failure happens exactly once.
bool shouldFail()
{
    if (!g_bArmed)
    {
        return false;
    }
    if (g_ulSucceeding > 0)
    {
        --g_ulSucceeding;
        return false;
    }
    g_bArmed = false;
    g_bFailed = true;
    return true;
}
}  // namespace

namespace alloc_fault
{
void failAllocationAfter(unsigned long ulSucceeding)
{
    g_ulSucceeding = ulSucceeding;
    g_bFailed = false;
    g_bArmed = true;
}
void disarm()
{
    g_bArmed = false;
}
bool failed()
{
    return g_bFailed;
}
}  // namespace alloc_fault

void* operator new(std::size_t size)
{
    if (shouldFail())
    {
        throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}
