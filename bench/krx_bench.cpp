// Times CKRXWCharString operations at a size n and at 4n and prints the
// ratio of the two times: about 4 for linear operations, 16 for quadratic.
// Search and removal take n from the command line (units); token lists,
// replacement and byte codes are measured at the sizes they must handle:
// 10,000 tokens, 32,767 units and a 16 KB block.
//
//   wine build/bin/krx_bench.exe [n]      (default n = 20000)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "krx_dbllist.h"
#include "krx_wchar_string.h"

namespace
{

double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The work of one measurement on a text of a given length; returns a value
// that depends on the work so that nothing is optimised away.
typedef unsigned long (*Workload)(unsigned long ulLength);

CKRXWCharString repeated(const std::wstring& piece, unsigned long ulLength)
{
    std::wstring text;
    while (text.size() < ulLength)
        text += piece;
    text.resize(ulLength);
    return CKRXWCharString(text.c_str());
}

// 'aaa...a' searched for 'aaa...ab' (64 units): a plain search compares up to
// 64 units at every position and still finds nothing.
unsigned long findMissingFromStart(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"a", ulLength);
    CKRXWCharString sub = repeated(L"a", 63) + CKRXWCharString(L"b");
    unsigned long ulPos = 0;
    return text.find(sub, 1, pmFromStart, ulPos) ? ulPos : 1;
}

// The last overlapping occurrence of 'aa' in 'aaa...a', counted from the end
// and from the start.
unsigned long findLastOccurrence(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"a", ulLength);
    CKRXWCharString sub(L"aa");
    unsigned long ulFromStart = 0;
    unsigned long ulFromEnd = 0;
    text.find(sub, ulLength - 1, pmFromStart, ulFromStart);
    text.find(sub, ulLength - 1, pmFromEnd, ulFromEnd);
    return ulFromStart + ulFromEnd;
}

// Overlapping occurrences of 'aa' in 'aaa...a': length - 1 of them.
unsigned long countOccurrences(unsigned long ulLength)
{
    return repeated(L"a", ulLength).getNumOccurrences(CKRXWCharString(L"aa"));
}

// Every 'ab' removed from 'abab...ab'.
unsigned long removeAll(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"ab", ulLength);
    text.remove(CKRXWCharString(L"ab"), 0, ssmAll);
    return text.getNumElems();
}

// Removal that keeps joining halves into new occurrences: 'aaa...bbb...'
// without 'ab' is empty only after every pass.
unsigned long removeNested(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"a", ulLength / 2) + repeated(L"b", ulLength / 2);
    text.remove(CKRXWCharString(L"ab"), ulLength / 2, ssmNum);
    return text.getNumElems();
}

// A list of ulTokens tokens ' ab ,' with the blanks stripped from each.
unsigned long parseTokens(unsigned long ulTokens)
{
    CKRXWCharString text = repeated(L" ab ,", ulTokens * 5 - 1);
    CKRXWCharStringList tokens;
    text.parseToList(tokens, CKRXWCharString(L","), pmFromStart, wsLeading | wsTrailing, wkSpace);
    return tokens.getCount();
}

// Every 'a' of 'abab...' replaced by a longer text.
unsigned long replaceAllGrowing(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"ab", ulLength);
    text.replace(CKRXWCharString(L"a"), CKRXWCharString(L"xyz"), 0, ssmAll);
    return text.getNumElems();
}

// Every 'a' replaced by a text that contains it.
unsigned long replaceAllContaining(unsigned long ulLength)
{
    CKRXWCharString text = repeated(L"ab", ulLength);
    text.replace(CKRXWCharString(L"a"), CKRXWCharString(L"aa"), 0, ssmAll);
    return text.getNumElems();
}

// A block of ulBytes bytes (ulBytes / 2 units, NUL included) as byte codes.
unsigned long encodeBytes(unsigned long ulBytes)
{
    CKRXWCharString text = repeated(L"0123456789abcdef", ulBytes / 2 - 1);
    return text.getAsciiCodeString().getNumElems();
}

// The byte codes of a block of ulBytes bytes decoded again.
unsigned long decodeBytes(unsigned long ulBytes)
{
    static CKRXWCharString s_codes;
    static unsigned long s_ulCodedBytes = 0;
    if (s_ulCodedBytes != ulBytes)
    {
        s_codes = repeated(L"0123456789abcdef", ulBytes / 2 - 1).getAsciiCodeString();
        s_ulCodedBytes = ulBytes;
    }
    return s_codes.getBufferFromAsciiCodeString().getNumElems();
}

// Seconds per call: the best of five rounds, each repeating the call until
// it has taken a while, so that other load on the machine counts least.
double timePerCall(Workload work, unsigned long ulLength, unsigned long& ulSink)
{
    double best = 0;
    for (int round = 0; round < 5; ++round)
    {
        unsigned long ulCalls = 0;
        LARGE_INTEGER start;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&start);
        do
        {
            ulSink += work(ulLength);
            ++ulCalls;
            QueryPerformanceCounter(&now);
        } while (seconds(start, now) < 0.1);
        double perCall = seconds(start, now) / ulCalls;
        if (round == 0 || perCall < best)
            best = perCall;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long ulLength = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    const struct
    {
        const char* name;
        Workload work;
        unsigned long n;
        const char* unit;
    } workloads[] = {
        {"find (no match, 64-unit pattern)", findMissingFromStart, ulLength, "units"},
        {"find (last occurrence, both ways)", findLastOccurrence, ulLength, "units"},
        {"getNumOccurrences (overlapping)", countOccurrences, ulLength, "units"},
        {"remove ssmAll", removeAll, ulLength, "units"},
        {"remove ssmNum (nested)", removeNested, ulLength, "units"},
        {"parseToList (stripped tokens)", parseTokens, 10000, "tokens"},
        {"replace ssmAll (a -> xyz)", replaceAllGrowing, 32767, "units"},
        {"replace ssmAll (a -> aa)", replaceAllContaining, 32767, "units"},
        {"getAsciiCodeString", encodeBytes, 16384, "bytes"},
        {"getBufferFromAsciiCodeString", decodeBytes, 16384, "bytes"},
    };
    unsigned long ulSink = 0;
    std::printf("%-36s %8s %8s %6s %12s %12s %8s\n", "operation", "n", "4n", "", "time n", "time 4n", "ratio");
    for (const auto& w : workloads)
    {
        double small = timePerCall(w.work, w.n, ulSink);
        double large = timePerCall(w.work, 4 * w.n, ulSink);
        std::printf("%-36s %8lu %8lu %-6s %9.3f ms %9.3f ms %8.2f\n", w.name, w.n, 4 * w.n, w.unit, small * 1e3,
                    large * 1e3, large / small);
    }
    std::printf("(checksum %lu)\n", ulSink);
    return 0;
}
