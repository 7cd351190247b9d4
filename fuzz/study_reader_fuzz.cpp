// libFuzzer target: any bytes as a study file, read, checked and resolved as
// the commands do. A study is refused with its problems or comes back whole:
// within its limits, and every point's block written to its record and read
// back exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "study/Study.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  namespace study = tess::study;
  study::Study s;
  try {
    // Relative bases are looked for beside the bundled networks.
    s = study::ParseStudy(text, std::string(TESSARAN_FUZZ_EXAMPLES) + "/fuzz.toml",
                          TESSARAN_FUZZ_EXAMPLES);
  } catch (const study::StudyRefused& e) {
    if (e.Problems().empty()) Fail("a refusal without a problem");
    if (e.Problems().size() > 21) Fail("more problems than are shown");
    return 0;
  }
  if (s.points.empty() || s.points.size() > study::kMaxStudyPoints)
    Fail("a study of " + std::to_string(s.points.size()) + " points");
  for (const study::StudyPoint& p : s.points) {
    std::string lines;
    for (const auto& [name, value] : study::BlockValues(p.parameters))
      lines += name + " = " + value + "\n";
    tess::SimulationParameters back{};
    std::string why;
    if (!study::BlockFromLines(lines, p.settings.parameterSet, back, why))
      Fail("point " + std::to_string(p.number) + "'s block is not read back: " + why);
    if (study::BlockValues(back) != study::BlockValues(p.parameters))
      Fail("point " + std::to_string(p.number) + "'s block reads back otherwise");
    for (const study::SweptValue& v : p.swept)
      if (v.text == "-0") Fail("a swept value labelled -0");
  }
  return 0;
}
