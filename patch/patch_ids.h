#pragma once
// Resource IDs of the installer's string table and the patch's fixed numbers.

#define IDS_OS_NOT_SUPPORTED      1120  // "This oprating system does not match requirements."
#define IDS_UPDATE_FILE_FAILED    1121  // "Failed to update file %s" (log only)
#define IDS_PROCESS_TERMINATED    1122  // "%s will be terminated. ..." (log only)
#define IDS_VERSION_NOT_SUPPORTED 1130
#define IDS_TITLE                 1140  // title of every message box
#define IDS_PATCH_COMPLETED       1160  // restart question
#define IDS_ALREADY_INSTALLED     1170
#define IDS_PRODUCT_NOT_INSTALLED 1180
#define IDS_UNKNOWN_EXCEPTION     1200

#ifndef RC_INVOKED
enum : int {
    kPatchNumber = 8104,
    kRequiredProductVersion = 830,  // first two version fields joined: 8.30
    kMessageTextChars = 300,        // string-table texts are loaded into this many units
};
#endif
