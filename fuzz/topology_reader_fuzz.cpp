// libFuzzer target: any bytes as a topology file. The reader may refuse a
// file with a message or a conversion error, but it must never crash, hang,
// write past a table, or leave the network tables inconsistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Invariants.h"
#include "app/Unit1.h"

namespace {
class QuietHost : public tess::THost {
 public:
  void ShowMessage(const std::string&) override {}
  bool ExecuteOpenDialog(tess::TOpenDialog&) override { return false; }
  bool ExecuteSaveDialog(tess::TSaveDialog&) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietHost host;
  static std::unique_ptr<tess::TForm1> form = std::make_unique<tess::TForm1>(host);
  form->MemoNodeText.Lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
  try {
    form->ParseTopologyText();
  } catch (const tess::Exception&) {
    // A refused file is a valid outcome; what was read before the error stays.
  }
  const auto violations = tess::TopologyInvariantViolations(*form);
  if (!violations.empty()) {
    std::fprintf(stderr, "inconsistent tables: %s\n", violations.front().c_str());
    std::abort();
  }
  // The model must also write itself back and read that text cleanly.
  form->BuildTopologyText();
  const std::string text = form->MemoNodeText.Lines.Text();
  const int nodes = form->NumOfActiveNodes, edges = form->NumOfActiveEdges;
  form->MemoNodeText.Lines.SetText(text);
  try {
    form->ParseTopologyText();
  } catch (const tess::Exception& e) {
    std::fprintf(stderr, "own text refused: %s\n", e.what());
    std::abort();
  }
  if (form->NumOfActiveNodes != nodes || form->NumOfActiveEdges != edges) {
    std::fprintf(stderr, "round trip changed the network: %d/%d nodes, %d/%d edges\n", nodes,
                 form->NumOfActiveNodes, edges, form->NumOfActiveEdges);
    std::abort();
  }
  return 0;
}
