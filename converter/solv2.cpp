#include "log.h"
#include "solv.h"

int32_t write_solv2(const std::string&, const std::string&, const std::string& log_name) {
  log_message(log_name, "\n--- DATA CONVERTER START ---\n");
  return -1;
}
