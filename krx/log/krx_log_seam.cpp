// The test hook of the diagnostic log: a sink that stands in for the
// registry configuration and the outputs while a test installs it.

#include "krx_logging.h"

namespace
{
KRXLogSinkForTesting g_pfnTestSink = nullptr;
}  // namespace

KRXLogSinkForTesting krxSetLogSinkForTesting(KRXLogSinkForTesting pfnSink)
{
    KRXLogSinkForTesting pfnPrevious = g_pfnTestSink;
    g_pfnTestSink = pfnSink;
    return pfnPrevious;
}

KRXLogSinkForTesting krxLogSinkForTesting()
{
    return g_pfnTestSink;
}
