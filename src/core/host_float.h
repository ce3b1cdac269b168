// The host's floating-point environment while a call runs: saved when the
// call enters the library's own environment, handed back around every call
// of the host's progress callback and when the call returns. Only the holder
// of the module lock touches it.
#pragma once

// Saves the host's environment and switches to the library's.
void EnterLibraryFloat();
// Puts back the host's environment as last saved.
void LeaveLibraryFloat();

// Around a call of the host's progress callback: the host's float
// environment for the callback, then the library's again (the host's as the
// callback left it is what LeaveLibraryFloat puts back).
void EnterHost();
void ReturnFromHost();
