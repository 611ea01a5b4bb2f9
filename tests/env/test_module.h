#pragma once
// Small modules in the kit's format for tests that need exact sample values (a constant sample
// makes every output sample predictable), written by the module builder's own writer.

#include <cstdint>
#include <vector>

#include "tools/modbuild/module_writer.h"

namespace test {

using TestSample = tools::ModuleSample;
using TestInstrument = tools::ModuleInstrument;
using TestPattern = tools::ModulePattern;

// One channel, one row per order, one tick per row at 70 ticks a second unless a test says more.
struct TestModule : tools::ModuleContents {
  std::vector<uint8_t> Build() const { return tools::WriteModule(*this).bytes; }
};

// A constant looped sample: every output sample of a note on it is predictable.
inline TestSample Constant(int8_t value) { return TestSample{{value}, 0, 1, 8363}; }

}  // namespace test
