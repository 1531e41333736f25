#pragma once
// The two deck writers: one binary model file in, one solver input deck out.

#include <cstdint>
#include <string>

#include "conversion_options.h"

// Each returns 1 when the whole deck was written and closed, -1 on any
// failure; every message goes through log_message with `log_name`. The deck
// is written with `options` (the defaults: the program's own run).
int32_t write_solv1(const std::string& model_name, const std::string& deck_name,
                    const std::string& log_name, const ConversionOptions& options = {});
int32_t write_solv2(const std::string& model_name, const std::string& deck_name,
                    const std::string& log_name, const ConversionOptions& options = {});
