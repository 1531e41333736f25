#pragma once
// The few Windows calls the installer makes, on this platform.
//  - Named mutex: an advisory lock on a file in the user's runtime folder; the
//    lock dies with the process, and no other user can hold it.
//  - CopyFileA: copies into a temporary file beside the target, then renames
//    it over the target, so a failed copy leaves the old file whole. A
//    read-only target (no write permission bit) is never replaced.

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using HANDLE = void*;

constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// A handle when another process holds the named mutex, else null.
HANDLE OpenMutexA(DWORD desired_access, BOOL inherit_handle, const char* name);
// Creates the named mutex, owned by this process when initial_owner is set
// and no other process holds it. While another holds it, the handle is not
// owned and GetLastError gives ERROR_ALREADY_EXISTS (here a mutex exists
// while it is held); otherwise GetLastError gives 0.
HANDLE CreateMutexA(void* security_attributes, BOOL initial_owner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);
// The error code CreateMutexA left on this thread.
DWORD GetLastError();

// Nonzero on success. With fail_if_exists false an existing target is
// replaced; the target's folder must exist; the source's permission bits are
// kept.
BOOL CopyFileA(const char* existing_file, const char* new_file, BOOL fail_if_exists);

// The same copy with each file named by a relative path beneath its folder
// (see beneath.h): a symbolic link that leads outside either folder, or a
// magic link, fails the copy, and so does a source that is no regular file.
// A target that is a link inside the target folder is followed.
BOOL CopyFileBeneath(const char* source_folder, const char* source_path, const char* target_folder,
                     const char* target_path, BOOL fail_if_exists);
