// The system values and system strings behind variable IDs 9,000,000 + n
// and 9,900,000 + n.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

class VariableStore;

int32_t ReadSystemValue(VariableStore& store, int n);
void WriteSystemValue(VariableStore& store, int n, int32_t value);
std::string ReadSystemString(VariableStore& store, int n);
void WriteSystemString(VariableStore& store, int n, const std::string& value);

}  // namespace narv
