#pragma once
// CKRXProduct: what every product of the vendor shares - its names, the
// ordered list of registry locations it may have recorded itself in, and
// the questions about versions and registry items that are answered from
// them. A concrete product (krx_product_vtx.h) fills in its names and
// locations and decides what "installed" means for it.
//
// Versions. A version is four signed 32-bit elements, major, minor, build,
// patch, compared in that order. In a request KRX_DONT_CARE (-1) means "any
// value from here on": (8, 30, -1, -1) and (-1, -1, -1, -1) are requests,
// (8, -1, 5, -1) is not. A version string holds up to four decimal fields
// separated by "." ("8.30.15"); a field that is absent or not a decimal
// integer reads as 0, fields past the fourth are ignored.
//
// Failures never leave an operation: a library failure is logged once, any
// other exception as an unhandled one with the C runtime's error number,
// and the operation answers false. Out-parameters are written only on
// success, except convertVersion's four numbers (see there). Every public
// operation is traced (class "CKRXProduct", source "krx_product").
//
// The location list's cursor moves during a lookup: one product object
// serves one caller at a time. The class has no virtual destructor; a
// product is created and destroyed as its concrete class.

#include <windows.h>

#include "krx_dbllist.h"
#include "krx_product_registryinfo.h"
#include "krx_wchar_string.h"

// A version element that matches any value, itself and every element after it.
const long KRX_DONT_CARE = -1;

// The items getRegistryItem looks up.
enum ProductRegistryItem
{
    priRegistryLocation = 1,  // key path of the first location whose install-path value can be read
    priVersion = 2,           // the version string
    priInstallDirectory = 3   // the install folder, exactly as stored
};

class CKRXProduct
{
public:
    // Copies both names (null: the empty name); the location list starts
    // empty. Never throws: a name that cannot be copied is logged and leaves
    // the product without answers (see getRegistryItem).
    CKRXProduct(const wchar_t* szVendorName, const wchar_t* szProductName);

    CKRXProduct(const CKRXProduct&) = delete;
    CKRXProduct& operator=(const CKRXProduct&) = delete;

    // True when a version satisfying the request (major, minor, build,
    // patch; KRX_DONT_CARE allowed) is installed, as the product defines it.
    virtual bool isInstalled(long lMajorVer, long lMinorVer, long lBuildVer, long lPatchVer) = 0;
    // The installed version as four numbers; true when a version string was found.
    virtual bool getProductVersion(long& lMajorVer, long& lMinorVer, long& lBuildVer, long& lPatchVer) = 0;
    // The installed version string; true when found.
    virtual bool getProductVersion(CKRXWCharString& version) = 0;

    // True when lVersions points to four elements that make a request: any
    // number of concrete elements followed only by KRX_DONT_CAREs. Otherwise
    // false, logged as a bad argument (CKRXBadArgException, "A bad argument
    // was provided ( %s ). %s"): a null pointer as "lVersions", "Cannot have
    // NULL value"; a concrete element after a KRX_DONT_CARE as
    // "lVersions[<j>]" (j its index from 0, the first such), "Cannot be real
    // value, KRX_DONT_CAREs prior".
    bool checkParms(const long* lVersions);

    // True when the installed version is at least the requested one, element
    // by element in order, compared signed: a KRX_DONT_CARE in the request
    // is below every non-negative installed element and settles it.
    bool isVersionInstalled(const long lRequested[4], const long lInstalled[4]);

    // Reads fields 1 to 4 of the version string (split at ".") into the four
    // numbers. A field that is a non-empty run of decimal digits, with an
    // optional leading "-", is converted (base 10, saturating at the 32-bit
    // limits) and written at once; any other field, and a field the string
    // does not have, leaves its number as it was. False only when a field
    // the string has could not be taken (no memory): the numbers written
    // before it stay written, and the caller must not use them.
    bool convertVersion(const CKRXWCharString& version, long& lMajorVer, long& lMinorVer, long& lBuildVer,
                        long& lPatchVer);

    // Looks the item up under HKEY_LOCAL_MACHINE: the locations in list
    // order, each first in the machine's own registry view (KEY_READ, plus
    // KEY_WOW64_64KEY in a 32-bit program on 64-bit Windows:
    // krxNativeRegistryView) and then in the other one (KEY_READ plus
    // KEY_WOW64_32KEY on a 64-bit platform, KEY_WOW64_64KEY on a 32-bit one),
    // each read as a string value (CKRXRegistryString). So the 32-bit and the
    // 64-bit build of a program find the same installation. The first read
    // that succeeds answers:
    // the location's key path for priRegistryLocation (whichever view held
    // the value), the text read for the others. A key or value that is
    // missing, denied or too long for the string read (over 259 characters)
    // lets the lookup go on. False, out untouched, when no location answers;
    // also when the lookup cannot be made whole - a read refused for a
    // passing reason (the value is there and readable, yet the read failed:
    // no memory), a location list that could not be built - since a later
    // location must never answer in an earlier one's place. Another item is
    // a bad argument ("iItem", "Must be 1, 2 or 3").
    // The platform is asked through CKRXWindowsOSInfo::getNativePlatform
    // alone, not through a constructed CKRXWindowsOSInfo (which would also
    // load shlwapi.dll for its OS queries and read the service pack and
    // "KRXDrive" for every lookup): with tracing on, a lookup leaves the
    // trace of getNativePlatform and no other record of that class.
    bool getRegistryItem(int iItem, CKRXWCharString& out);

protected:
    ~CKRXProduct();

    // Appends a location (a new record owned by the list). False, logged,
    // when it cannot be made or added; the product then gives no answers
    // from the registry, rather than answers from the wrong location.
    bool addRegistryLocation(const wchar_t* szRegistryPath, const wchar_t* szVersionValueName,
                             const wchar_t* szInstallPathValueName);

    CKRXWCharString m_szVendorName;
    CKRXWCharString m_szProductName;
    CKRXDblList<CKRXPtrNode<CKRXProductRegistryInfo>> m_registryLocations;
    // False once a name or a location could not be stored.
    bool m_bComplete;

private:
    // What one read of a location in one view found.
    enum ReadResult
    {
        rrFound,
        rrAbsent,  // missing, denied or unreadable for good: the next read may answer
        rrFailed   // the read failed for a passing reason: nothing may answer now
    };
    ReadResult readLocation(const CKRXProductRegistryInfo& location, int iItem, REGSAM access,
                            CKRXWCharString& out);
};
