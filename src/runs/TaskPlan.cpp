/*
 * Turns a plan into the text of plan.txt and back, and checks a folder's topology set files
 * against it. Writing puts the run's keys, the layout, the set files and the tasks into one body,
 * whose checksum becomes the plan's identity; reading recomputes that checksum, then parses the
 * body and writes it out once more to prove that nothing in it was skipped. The loading functions
 * read the plan first and compare set files only after that, either for the whole plan or for the
 * one trial a task runs on. Refusals travel as exceptions inside and leave the loading functions
 * as a Status.
 */
#include "runs/TaskPlan.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "runs/PlanWaves.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// Writer and reader share these keys. A text that starts with another header key, or has no
// checksum key at the start of a later line, is refused as no plan at all.
constexpr const char* kHeaderKey = "tessaran plan";
constexpr const char* kChecksumKey = "plan checksum";
constexpr const char* kSetsKey = "set files";
constexpr const char* kTasksKey = "tasks";
constexpr const char* kLayoutKey = "file layout";

// Keeps the plan's own keys apart from the run's in both directions: Text does not copy them out
// of the record, and ParsePlan does not put them into it.
bool IsPlanKey(const std::string& key) {
  return key == kHeaderKey || key == kChecksumKey || key == kSetsKey || key == kTasksKey ||
         key == kLayoutKey;
}

// The lists are stored with a line break before each entry, so a value starts with an empty line,
// which is dropped here.
std::vector<std::string> LinesOf(const std::string& value) {
  std::vector<std::string> lines;
  std::istringstream in(value);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Digits only, so a sign or a space is refused. Nine digits at most keeps std::stoi in range:
// 999999999 still fits a 32-bit int.
bool WholeNumber(const std::string& s, int& value) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(s);
  return true;
}

}  // namespace

std::string TaskPlan::Text() {
  RunRecord r;
  r.Set(kHeaderKey, std::to_string(tasks.size()) + (tasks.size() == 1 ? " task" : " tasks") +
                        "; run-task runs one, collect reports them");
  for (const auto& [key, value] : record.Fields())
    if (!IsPlanKey(key)) r.Set(key, value);
  // A flat layout is expressed by leaving the key out, which is why ParsePlan refuses a layout
  // line that reads as flat.
  if (!layout.Flat()) r.Set(kLayoutKey, layout.Text());
  std::string sets;
  for (const auto& [file, checksum] : this->sets) sets += "\n" + file + " " + checksum;
  r.Set(kSetsKey, sets);
  std::string list;
  for (size_t i = 0; i < tasks.size(); ++i) {
    list += '\n';
    list += std::to_string(i + 1);
    list += ' ';
    list += TaskText(tasks[i]);
  }
  r.Set(kTasksKey, list);
  const std::string body = r.Text();
  // The checksum covers the body without its own line. The run's keys, layout, set checksums and
  // task order all go into it, so changing any of them gives the plan another identity.
  identity = ContentChecksum(body);
  return body + kChecksumKey + ": " + identity + "\n";
}

// Uses the identity as Text or ParsePlan last set it, so one of them has to come first.
RunRecord TaskPlan::Record() const {
  RunRecord r = record;
  r.Set("plan", std::string(PlanFileName) + " (" + std::to_string(tasks.size()) +
                    (tasks.size() == 1 ? " task" : " tasks") + ", checksum " + identity + ")");
  return r;
}

TaskPlan ParsePlan(const std::string& text) {
  const std::string marker = std::string("\n") + kChecksumKey + ": ";
  // The last match is taken because the checksum line closes the file.
  const size_t at = text.rfind(marker);
  if (text.rfind(std::string(kHeaderKey) + ": ", 0) != 0 || at == std::string::npos)
    throw EPlanRefused(std::string(PlanFileName) + " is not a plan of tessaran-cli");
  // The + 1 keeps the line break that ends the body's last line, since Text computed the checksum
  // with it.
  const std::string body = text.substr(0, at + 1);
  std::string recorded = text.substr(at + marker.size());
  // Only line ends are trimmed; any other text after the checksum makes the comparison below fail.
  while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
    recorded.pop_back();
  TaskPlan plan;
  plan.identity = ContentChecksum(body);
  if (recorded != plan.identity)
    throw EPlanRefused(std::string(PlanFileName) +
                       " was changed after it was made (its checksum does not match its lines)");
  const RunRecord all = RunRecord::Parse(body);
  for (const auto& [key, value] : all.Fields())
    if (!IsPlanKey(key)) plan.record.Set(key, value);
  if (all.Has(kLayoutKey)) {
    const auto layout = names::Layout::Parse(all.Get(kLayoutKey));
    if (!layout || layout->Flat())
      throw EPlanRefused(std::string(PlanFileName) +
                         " has a file layout it cannot read: " + all.Get(kLayoutKey));
    plan.layout = *layout;
  }
  for (const std::string& line : LinesOf(all.Get(kSetsKey))) {
    // Split at the last space, so a file name may itself contain spaces while the checksum may
    // not.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos)
      throw EPlanRefused(std::string(PlanFileName) + " has a set file line without a checksum");
    plan.sets.emplace_back(line.substr(0, space), line.substr(space + 1));
  }
  for (const std::string& line : LinesOf(all.Get(kTasksKey))) {
    std::istringstream in(line);
    std::string number, alg, word, trial;
    int n = 0, v = 0, t = 0;
    // Tasks must be numbered 1, 2, 3 without gaps, because task n is found as tasks[n - 1]. With
    // two tasks read, "3 Alg2 trial 1" is accepted as variant 2, trial 1, and the same line
    // starting with 4 is refused. Words after the trial are not looked at here; the rewrite below
    // catches them.
    if (!(in >> number >> alg >> word >> trial) || !WholeNumber(number, n) ||
        n != static_cast<int>(plan.tasks.size()) + 1 || alg.rfind("Alg", 0) != 0 ||
        !WholeNumber(alg.substr(3), v) || word != "trial" || !WholeNumber(trial, t))
      throw EPlanRefused(std::string(PlanFileName) + " has a task line it cannot read: " + line);
    plan.tasks.push_back({v, t});
  }
  if (plan.tasks.empty()) throw EPlanRefused(std::string(PlanFileName) + " lists no task");
  // Only the program writes a plan: one whose lines it would not write back
  // holds a line the record's reader skipped.
  TaskPlan written = plan;
  // Text overwrites the identity, so it runs on a copy; the plan keeps the checksum of the body as
  // read, to compare with.
  written.Text();
  if (written.identity != plan.identity)
    throw EPlanRefused(std::string(PlanFileName) +
                       " has lines that no plan of tessaran-cli holds (it was changed after it "
                       "was made)");
  return plan;
}

TaskPlan ReadPlan(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir / PlanFileName, ec))
    throw EPlanRefused("the folder \"" + dir.string() + "\" holds no plan (" + PlanFileName +
                       " is missing); make one with tessaran-cli plan --dir");
  TaskPlan plan = ParsePlan(ReadFileBytes(dir / PlanFileName));
  // The earlier waves are not part of plan.txt, so a plan that comes from ParsePlan alone has
  // none.
  if (const auto waves = ReadWaves(dir, plan)) plan.earlier = waves->Earlier(plan.identity);
  return plan;
}

std::vector<std::pair<std::string, std::string>> SetFilesOf(const fs::path& dir, int trials,
                                                            const names::Layout& layout) {
  // Keyed by trial and number, so the order does not depend on how the directory is listed, and
  // Topo10 follows Topo2 instead of preceding it as it would by name. The order matters because
  // the list goes into the plan's checksum.
  std::map<std::pair<long, long>, std::string> found;
  // A flat run's files lie in dir; a grouped one's in its trial folders too
  // (a set file counts where the layout puts it only).
  const std::vector<fs::path> folders =
      layout.Flat() ? std::vector<fs::path>{dir} : names::RunFileFolders(dir);
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string file = it->path().filename().string();
      const auto set = names::ParseSetFile(file);
      if (!set || set->trial < 1 || set->trial > trials) continue;
      const fs::path place = layout.TrialFolder(set->trial);
      // An empty place means dir itself. It is compared directly because joining an empty path
      // adds a separator, and the result would not equal dir.
      if ((place.empty() ? dir : dir / place) == folder)
        found[{set->trial, set->number}] = file;
    }
  }
  std::vector<std::pair<std::string, std::string>> sets;
  for (const auto& [key, file] : found)
    sets.emplace_back(file, ContentChecksum(ReadFileBytes(dir / layout.Place(file))));
  return sets;
}

int TrialsOf(const TaskPlan& plan) {
  // Tasks need not be sorted by trial; without tasks the result is 0.
  int trials = 0;
  for (const TaskKey& t : plan.tasks) trials = std::max(trials, t.trial);
  return trials;
}

void MakeLayoutFolders(const fs::path& dir, const names::Layout& layout, int trials) {
  // Folders that already exist are left alone, so this can be repeated on the same folder.
  for (const fs::path& folder : layout.Folders(trials)) fs::create_directories(dir / folder);
}

std::vector<std::string> PlanChanges(const fs::path& dir, const TaskPlan& plan) {
  const int trials = TrialsOf(plan);
  std::vector<std::string> changes;
  std::vector<std::pair<std::string, std::string>> now;
  try {
    now = SetFilesOf(dir, trials, plan.layout);
  } catch (const std::exception& e) {
    // An error while reading counts as a change, so the plan is refused and the exception goes no
    // further.
    return {e.what()};
  }
  std::map<std::string, std::string> present(now.begin(), now.end());
  auto shown = [&](const std::string& file) { return plan.layout.Place(file).string(); };
  for (const auto& [file, checksum] : plan.sets) {
    const auto it = present.find(file);
    if (it == present.end())
      changes.push_back(shown(file) + " is missing");
    else if (it->second != checksum)
      changes.push_back(shown(file) + " changed since the plan was made");
    // Each planned file found is struck off, so what remains was added later. If A and B are
    // planned and the folder holds an altered B and a new C, the lines say A is missing, B changed
    // and C was added.
    if (it != present.end()) present.erase(it);
  }
  for (const auto& [file, checksum] : present)
    changes.push_back(shown(file) + " was added after the plan was made");
  return changes;
}

namespace {

// The plan of dir as read, before its set files are looked at.
Status ReadPlanStatus(const fs::path& dir, TaskPlan& plan, const std::string& what) {
  try {
    plan = ReadPlan(dir);
  } catch (const EPlanRefused& e) {
    // A refused plan and any other error get different codes, so this handler has to stand before
    // the general one.
    return {Code::PlanRefused, e.what() + ("; " + what)};
  } catch (const std::exception& e) {
    return {Code::Failed, e.what() + ("; " + what)};
  }
  return Status::Ok();
}

Status SetsAsPlanned(const fs::path& dir, const std::vector<std::string>& changes,
                     const std::string& what) {
  if (changes.empty()) return Status::Ok();
  std::string list;
  for (const std::string& c : changes) list += (list.empty() ? "" : "; ") + c;
  return {Code::PlanRefused,
          "the plan in \"" + dir.string() + "\" no longer matches the folder's topology sets: " +
              list + "; " + what +
              ". Make the plan again (tessaran-cli plan --dir with its options) and run its tasks"};
}

}  // namespace

Status LoadPlan(const fs::path& dir, TaskPlan& plan, const std::string& what) {
  // When reading fails, plan keeps what it held before; when only the sets differ, it is already
  // filled although the status refuses it.
  if (Status read = ReadPlanStatus(dir, plan, what); !read) return read;
  return SetsAsPlanned(dir, PlanChanges(dir, plan), what);
}

Status LoadPlanForTask(const fs::path& dir, TaskPlan& plan,
                       const std::function<int(const TaskPlan&)>& taskOf, int& n,
                       const std::string& what) {
  if (Status read = ReadPlanStatus(dir, plan, what); !read) return read;
  n = taskOf(plan);
  // Ok does not mean that n is usable: the caller must check the range before it indexes the
  // tasks.
  if (n < 1 || n > static_cast<int>(plan.tasks.size())) return Status::Ok();
  const int trial = plan.tasks[static_cast<size_t>(n - 1)].trial;
  return SetsAsPlanned(dir, TrialSetChanges(dir, plan, trial), what);
}

std::vector<std::string> TrialSetChanges(const fs::path& dir, const TaskPlan& plan, int trial) {
  // The files of one trial only, so that a task of a large plan reads what
  // it runs on and not every set of the plan. A trial's files are read one
  // after the other from Topo1, so a file added to it is the next one.
  const std::string prefix = "_TOPOLOGY_Tr" + std::to_string(trial) + "_Topo";
  std::vector<std::string> changes;
  int count = 0;
  try {
    for (const auto& [file, checksum] : plan.sets) {
      // The prefix runs through "_Topo", so trial 1 does not pick up the files of trial 10.
      if (file.rfind(prefix, 0) != 0) continue;
      // Missing files are counted too, so that the number after the planned ones comes out right:
      // with three planned, Topo4 is the one looked for below.
      ++count;
      std::error_code ec;
      const fs::path path = plan.layout.Place(file);
      if (!fs::exists(dir / path, ec))
        changes.push_back(path.string() + " is missing");
      else if (ContentChecksum(ReadFileBytes(dir / path)) != checksum)
        changes.push_back(path.string() + " changed since the plan was made");
    }
    const fs::path next = plan.layout.Place(prefix + std::to_string(count + 1) + ".txt");
    std::error_code ec;
    if (fs::exists(dir / next, ec))
      changes.push_back(next.string() + " was added after the plan was made");
  } catch (const std::exception& e) {
    return {e.what()};
  }
  return changes;
}

}  // namespace tess::runs
