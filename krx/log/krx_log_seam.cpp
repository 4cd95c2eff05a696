// The diagnostic log's decision and outputs as the log objects see them.
// The registry configuration and the text writer are not wired in yet: with
// no configuration nothing is loggable, which is exactly the behaviour of a
// machine without one. Tests may install a sink that stands in for both.

#include "krx_logging.h"

namespace
{
KRXLogSinkForTesting g_pfnTestSink = nullptr;

// Every level bit: the mask a sink-driven decision reports.
const unsigned short kusAllLevels = 0x0FFF;
}  // namespace

KRXLogSinkForTesting krxSetLogSinkForTesting(KRXLogSinkForTesting pfnSink)
{
    KRXLogSinkForTesting pfnPrevious = g_pfnTestSink;
    g_pfnTestSink = pfnSink;
    return pfnPrevious;
}

bool CKRXLoggingConfiguration::isLoggable(CKRXLogging& object, CKRXLogRecord& /*record*/) const
{
    object.detailMask = 0;
    if (g_pfnTestSink == nullptr)
        return false;
    object.detailMask = kusAllLevels;
    return true;
}

bool CKRXLoggingConfiguration::isObjectAllowed(const wchar_t* /*szClassName*/) const
{
    return true;
}

bool CKRXLoggingConfiguration::isLoggingEnabled() const
{
    return g_pfnTestSink != nullptr;
}

bool CKRXLoggingOutput::writeDetailed(unsigned short outputTypes, CKRXLogRecord& record) const
{
    if (g_pfnTestSink == nullptr)
        return false;
    try
    {
        return g_pfnTestSink(outputTypes, record);
    }
    catch (...)
    {
        return false;
    }
}
