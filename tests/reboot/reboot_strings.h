// String numbers of the reboot test program's own string table
// (reboot_strings.rc), read back through CKRXWindowsResource.
#pragma once

#define KRX_TEST_STRING_CAPTION 7101
#define KRX_TEST_STRING_QUESTION 7102
// 1500 units: the digits 0-9 over and over.
#define KRX_TEST_STRING_LONG 7103
#define KRX_TEST_STRING_LONG_UNITS 1500
// Numbers the table does not have: one in the same block of sixteen as the
// strings above, and one far from them.
#define KRX_TEST_STRING_MISSING_NEAR 7104
#define KRX_TEST_STRING_MISSING_FAR 9999
