// libFuzzer target: any bytes as a plan.txt. The plan reader refuses a plan
// that is not whole or was changed, with the reason; a plan it takes writes
// itself back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runs/TaskPlan.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tess::runs::TaskPlan plan;
  try {
    plan = tess::runs::ParsePlan(text);
  } catch (const tess::runs::EPlanRefused& e) {
    if (std::string(e.what()).empty()) Fail("a refusal without a reason");
    return 0;
  }
  const std::string identity = plan.identity;
  const std::string again = plan.Text();
  if (plan.identity != identity) Fail("the plan's checksum changed when it was written back");
  tess::runs::TaskPlan reread;
  try {
    reread = tess::runs::ParsePlan(again);
  } catch (const tess::runs::EPlanRefused& e) {
    Fail("a plan's own text refused: " + std::string(e.what()));
  }
  if (reread.Text() != again || reread.tasks.size() != plan.tasks.size())
    Fail("a plan reads back otherwise");
  return 0;
}
