// libFuzzer target: any bytes as a user's topology file on disk, through the
// reader of every command (line ends, byte-order marks, files that are no
// topology files) and the network check. A file must be refused with its
// reason or read; the check must never let through what the form's reader
// then complains about; the tables must stay consistent.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/Invariants.h"
#include "app/Unit1.h"
#include "topology/TopologyFile.h"
#include "topology/TopologyText.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

const std::string& FilePath() {
  static const std::string path =
      "tessaran-fuzz-topology-" + std::to_string(static_cast<long>(::getpid())) + ".txt";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tess::KeptMessagesHost host;
  static std::unique_ptr<tess::TForm1> form = std::make_unique<tess::TForm1>(host);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::vector<std::string> lines;
  try {
    lines = tess::ReadTopologyFileLines(FilePath(), "fuzz.txt");
  } catch (const tess::TopologyFileRefused& e) {
    if (e.Problem().kind != tess::NetworkProblemKind::NotRead || e.Problem().line != 0)
      Fail("a refusal that is not a file-level problem: " + std::string(e.what()));
    return 0;
  }
  // The file on disk and the bytes in memory read alike.
  if (tess::TopologyLinesOf(bytes, "fuzz.txt") != lines) Fail("the file and its bytes differ");

  const std::vector<tess::NetworkProblem> problems = tess::CheckNetworkLines(lines, "fuzz.txt");
  for (const tess::NetworkProblem& p : problems)
    if (p.line < 0 || p.line > static_cast<int>(lines.size()) + 1 || p.message.empty())
      Fail("a problem without a line of the file: " + p.Text());

  host.Messages.clear();
  form->MemoNodeText.Lines.Items = lines;
  bool stopped = false;
  try {
    form->ParseTopologyText();
  } catch (const tess::Exception&) {
    stopped = true;
  }
  const auto violations = tess::TopologyInvariantViolations(*form);
  if (!violations.empty()) Fail("inconsistent tables: " + violations.front());
  // A network the check finds no fault in reads whole and without a message.
  if (!tess::HasFaults(problems) && (stopped || !host.Messages.empty()))
    Fail("the check passed a file the reader " +
         std::string(stopped ? "stopped at" : "complained about: " + host.Messages.front()));
  return 0;
}
