#pragma once
// The few Windows calls the installer makes, on this platform.
//  - Named mutex: an advisory lock on a file in the user's runtime folder; the
//    lock dies with the process, and no other user can hold it.
//  - CopyFileA: the copy of paths/copy.h into the target's folder, opened as
//    a root: the new file is written beside the target and renamed over it,
//    so a failed copy leaves the old file whole. A read-only target (no write
//    permission bit) is never replaced.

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
// kept. A target that is a link is followed while it stays inside the
// target's folder.
BOOL CopyFileA(const char* existing_file, const char* new_file, BOOL fail_if_exists);
