#pragma once
// The converter's command line: zandrel [model file] [deck file] [log file].

#include "conversion_options.h"

// Runs one conversion with `options` (the defaults: the program's own run) and
// returns the process exit status: 0 on success, 255 (the status -1) on any
// failure. A write to a pipe whose reader has gone fails from then on like
// any other write (the deck's Write-Error, a dropped log message) instead of
// ending the process.
int zandrel_main(int argc, const char* const* argv, const ConversionOptions& options = {});
