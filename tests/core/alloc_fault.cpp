// Replacement of the global operator new and operator delete for provoking
// allocation failures and catching writes outside a block. libstdc++ routes
// the array, sized and nothrow forms through these two.
#include "alloc_fault.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
bool g_bArmed = false;
bool g_bFailed = false;
unsigned long g_ulSucceeding = 0;
unsigned long g_ulDamaged = 0;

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

// A guarded block: the header (the size asked for and a mark), the caller's
// bytes, then kGuardBytes guard bytes. The header keeps the caller's bytes
// as aligned as malloc's.
struct BlockHeader
{
    std::size_t size;
    std::uint64_t mark;
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps malloc's 16-byte alignment");
const std::uint64_t kHeaderMark = 0x4B52584845415021ULL;
const unsigned char kGuardByte = 0xFD;
// Wider than any overrun a wrong count of text units makes in these tests,
// so such an overrun damages only the guard, never the heap behind it.
const std::size_t kGuardBytes = 256;

bool guardIntact(const unsigned char* pGuard)
{
    for (std::size_t i = 0; i < kGuardBytes; ++i)
    {
        if (pGuard[i] != kGuardByte)
        {
            return false;
        }
    }
    return true;
}

// Fails the program when any block was damaged, whichever test did it.
class HeapGuardCheck : public ::testing::Environment
{
public:
    void TearDown() override
    {
        EXPECT_EQ(0UL, g_ulDamaged) << "heap blocks were written outside their bounds during this program";
    }
};
::testing::Environment* const g_pHeapGuardCheck = ::testing::AddGlobalTestEnvironment(new HeapGuardCheck);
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
unsigned long damagedBlocks()
{
    return g_ulDamaged;
}
}  // namespace alloc_fault

void* operator new(std::size_t size)
{
    if (shouldFail() || size > SIZE_MAX - sizeof(BlockHeader) - kGuardBytes)
    {
        throw std::bad_alloc();
    }
    auto* pBase = static_cast<unsigned char*>(std::malloc(sizeof(BlockHeader) + size + kGuardBytes));
    if (pBase == nullptr)
    {
        throw std::bad_alloc();
    }
    BlockHeader header{size, kHeaderMark};
    std::memcpy(pBase, &header, sizeof(header));
    std::memset(pBase + sizeof(BlockHeader) + size, kGuardByte, kGuardBytes);
    return pBase + sizeof(BlockHeader);
}

void operator delete(void* pBlock) noexcept
{
    if (pBlock == nullptr)
    {
        return;
    }
    unsigned char* pBase = static_cast<unsigned char*>(pBlock) - sizeof(BlockHeader);
    BlockHeader header;
    std::memcpy(&header, pBase, sizeof(header));
    if (header.mark != kHeaderMark || !guardIntact(pBase + sizeof(BlockHeader) + header.size))
    {
        // Counted, not reported here: reporting allocates. The block is
        // left allocated, as its size can no longer be trusted.
        ++g_ulDamaged;
        return;
    }
    std::free(pBase);
}

void operator delete(void* pBlock, std::size_t) noexcept
{
    ::operator delete(pBlock);
}
