#pragma once
// The points of a run at which it has changed the product's files or the
// registry, for the tests that interrupt a run there.  Each is a plain call
// that does nothing in the installer (patch_seams.cpp); a test program that
// defines these functions itself is linked with its own definitions instead
// (the installer's library then leaves patch_seams.cpp out), and may end its
// process at any of them as a power loss or a deployment tool's time limit
// would.  Nothing may depend on what they do.

// A step that changed a file or the registry, done and flushed where the
// run flushes it.
enum PatchStep {
    psCopyWritten,      // a new library written whole under its temporary name
    psFileMoved,        // a library moved to its backup, into its place, or back
    psFileRemoved,      // a file removed (a temporary copy, a library undone)
    psRecordWritten,    // the record's key or one of its values written
    psRecordFlushed,    // the record flushed to disk
};

// Called after each such step.
void onPatchStep(PatchStep step);

// Called while a new library is written under its temporary name, after
// each piece, with the bytes written so far and the library's size.
void onPatchCopyProgress(unsigned long long ullWritten, unsigned long long ullTotal);
