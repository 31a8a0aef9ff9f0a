// Failure reports in message boxes. Both close the display first.
#pragma once

#include <cstdint>

// The program's own code for a picture that failed to load.
constexpr int32_t picture_not_found = 99999;

// Set once a failure has been shown to the viewer: the show then ends with
// exit status 1, so that a script or launcher can tell.
extern bool failure_reported;
// Shows a failure in a message box with the error icon and remembers it.
void show_failure(const char* text, const char* caption);

// False for 0; otherwise shows the "DX-Error" box naming `label` and the
// code's meaning, and returns true.
bool report_dx_error(const char* label, int32_t code);
// Shows the "Fehler" box with `message` and the failing function; returns true.
bool fatal_error(const char* function_name, const char* message);

// The meaning of a result code, "<unknown DX-Errorcode" for unknown ones.
const char* dx_error_message(int32_t code);
