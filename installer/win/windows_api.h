#pragma once
// The few Windows calls the installer makes, on this platform.
//  - Named mutex: an advisory lock on a file in the user's runtime folder; the
//    lock dies with the process, and no other user can hold it.
//  - CopyFileA: copies into a temporary file beside the target, then renames
//    it over the target, so a failed copy leaves the old file whole.

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using HANDLE = void*;

constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A handle when another process holds the named mutex, else null.
HANDLE OpenMutexA(DWORD desired_access, BOOL inherit_handle, const char* name);
// Creates the named mutex, owned by this process when initial_owner is set.
HANDLE CreateMutexA(void* security_attributes, BOOL initial_owner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);

// Nonzero on success. With fail_if_exists false an existing target is
// replaced; the target's folder must exist; the source's permission bits are
// kept.
BOOL CopyFileA(const char* existing_file, const char* new_file, BOOL fail_if_exists);
