// Constructors of the concrete exceptions and warnings, one per row of
// KRX_CONCRETE_LOG_CLASSES: each hands its row's message format, arguments,
// result code and kind, and the site, to its base (which fixes the level).

#include "krx_exceptions.h"

#define KRX_STRIP_PARENTHESES(...) __VA_ARGS__

#define KRX_DEFINE_LOG_CLASS(name, base, parameters, arguments, code, kind, logging, format)   \
    name::name(parameters KRX_CODE_PARAMETER_##code KRX_SITE_PARAMETERS,                        \
               KRX_LOGGING_DEFINED_##logging)                                                   \
        : base(format, {KRX_STRIP_PARENTHESES arguments}, KRX_CODE_VALUE_##code, kind,          \
               CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},                     \
               KRX_LOGGING_PASSED_##logging)                                                    \
    {                                                                                           \
    }

KRX_CONCRETE_LOG_CLASSES(KRX_DEFINE_LOG_CLASS)
