#pragma once
// CKRXSimpleLog: a one-line log object without a reporting site (no class,
// operation, file or line), used where a plain notice is all there is to
// say, e.g. "Message Box displayed: ..." at level NOTIFICATION.
//
// Its line holds time, level, module name, the quoted message and the
// result (krx_log_output.h). The decision is that of every log object
// (CKRXLoggingConfiguration::isLoggable) without the object filter; the
// simple writer neither counts bytes nor rotates.
//
// Constructing, logging, copying and destroying never throw and never
// change the thread's last-error value.

#include "krx_logging.h"

// getRecord() (from CKRXRecordLog): only level, message, moduleName,
// outputPath, resultKind and resultCode are ever set; the site fields stay
// null and 0.
class CKRXSimpleLog : public CKRXRecordLog
{
public:
    // The record gets ulLevel, szMessage as it is (not formatted; null or
    // empty means no message), ulResultCode and ulResultKind. With bLogNow
    // the record is offered to the log at once.
    CKRXSimpleLog(unsigned long ulLevel, const wchar_t* szMessage,
                  unsigned long ulResultCode = 0, unsigned long ulResultKind = RESULT_ERROR_CODE,
                  unsigned short usOutputTypes = KRX_OUTPUT_TEXT, bool bLogNow = true,
                  bool bLogOnDestroy = false);

    // Copies every flag and the record; never logs.
    CKRXSimpleLog(const CKRXSimpleLog& other) = default;
    CKRXSimpleLog& operator=(const CKRXSimpleLog& other) = default;

    // Writes the record once more when logOnDestroy is set.
    ~CKRXSimpleLog() override;

    // Offers the record to the log (decision, then the simple writer with
    // outputTypes) whatever logged says; sets logged and returns true when
    // an output accepted it.
    bool log() override;
};
