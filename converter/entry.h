#pragma once
// The converter's command line: zandrel [model file] [deck file] [log file].

// Runs one conversion and returns the process exit status: 0 on success,
// 255 (the status -1) on any failure.
int zandrel_main(int argc, const char* const* argv);
