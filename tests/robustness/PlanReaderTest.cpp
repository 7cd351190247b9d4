// A results folder's plan.txt: the reader takes only what the program wrote.
#include <gtest/gtest.h>

#include "app/Files.h"
#include "runs/TaskPlan.h"

namespace tess::test {
namespace {

std::string PlanText() {
  runs::TaskPlan plan;
  plan.record.Set("parameter set", "A");
  plan.record.Set("trials", "1");
  plan.record.Set("parameter block", "\nSimulationDuration = 30\nMaxK = 20");
  plan.sets = {{"_TOPOLOGY_Tr1_Topo1.txt", "0123456789abcdef"}};
  plan.tasks = {{2, 1}, {3, 1}};
  return plan.Text();
}

// The text with a line put in and the checksum made for the new lines, as a
// hand edit that knows the checksum would.
std::string WithLine(const std::string& text, const std::string& after, const std::string& line) {
  const size_t end = text.find('\n', text.find(after)) + 1;
  std::string body = text.substr(0, text.rfind("plan checksum: "));
  body.insert(end, line + "\n");
  return body + "plan checksum: " + ContentChecksum(body) + "\n";
}

TEST(PlanReader, APlanReadsBackToItsOwnText) {
  const std::string text = PlanText();
  runs::TaskPlan plan = runs::ParsePlan(text);
  EXPECT_EQ(plan.tasks.size(), 2u);
  EXPECT_EQ(plan.Text(), text);
}

TEST(PlanReader, ALineTheRecordCannotReadIsRefusedEvenWithItsChecksum) {
  for (const std::string& line : {std::string("mughtBorder = 1148"), std::string("no colon here")}) {
    SCOPED_TRACE(line);
    const std::string text = WithLine(PlanText(), "trials: 1", line);
    try {
      runs::ParsePlan(text);
      FAIL() << "taken:\n" << text;
    } catch (const runs::EPlanRefused& e) {
      EXPECT_NE(std::string(e.what()).find("plan.txt has lines that no plan of tessaran-cli holds"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tess::test
