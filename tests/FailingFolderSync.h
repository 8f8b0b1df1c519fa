#pragma once

// A card pulled right after a rename, as the tests need it: while a
// TFailingFolderSync lives, every fsync of a folder in this program fails
// with EIO; files flush as usual. The program's own fsync stands in for the
// C library's, so the libraries linked into the test call it too.
//
// Built as a module and preloaded (Kv3FailingFolderSyncPreload), it does the
// same for a whole program run with KV3_TEST_FAIL_FOLDER_SYNC set.

class TFailingFolderSync
{
public:
    TFailingFolderSync();
    ~TFailingFolderSync();
    TFailingFolderSync(const TFailingFolderSync&) = delete;
    TFailingFolderSync& operator=(const TFailingFolderSync&) = delete;
};
