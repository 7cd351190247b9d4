// The points of a study and the checks of each point's block as a whole.
#include "study/Points.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/FolderNames.h"
#include "app/Unit1.h"

namespace tess::study {

using P = SimulationParameters;

namespace {

// Multiplies the swept lists out into numbered points and checks the block of each one. Resolve
// layers the values: parameter set, then the study's trials and simulations, then the model
// values, then the point's swept values. Beside the block it carries the file line that gave each
// member, so that CheckPoint can point a refusal at the right line. Refusals collect in the shared
// Problems object and do not stop the work, except when the sweep is too large.
class PointBuilder {
 public:
  PointBuilder(const PointsInput& input, Problems& problems, const std::function<void()>& poll)
      : poll_(poll),
        model_(input.model),
        axes_(input.axes),
        baseLine_(input.baseLine),
        sweepLine_(input.sweepLine),
        baseNodes_(input.baseNodes),
        baseNonGW_(input.baseNonGW),
        problems_(problems) {}

  void Resolve(Study& study) {
    const StudySettings& s = study.settings;
    P block = ParametersOf(s.parameterSet);
    block.NumOfTrials = s.trials;
    block.NumOfSimulationsPerTopology = s.simulations;
    // Indexed like Members(); 0 means that no line of the file gave the member, so its value comes
    // from the parameter set or the study's settings.
    std::vector<int> lines(Members().size(), 0);  // where each member's value comes from
    for (const auto& [m, v] : model_) {
      Apply(block, *m, v);
      lines[static_cast<size_t>(m - Members().data())] = v.line;
    }

    // Stays 1 without axes, which gives a study without a sweep its single point. The limit is
    // tested after each factor, before any point is built, so a refused sweep leaves no points
    // behind.
    size_t count = 1;
    for (const Axis& a : axes_) {
      count *= a.values.size();
      if (count > kMaxPoints) {
        Refuse(sweepLine_, "the sweep has more than " + std::to_string(kMaxPoints) +
                               " points; split the study into smaller ones");
        return;
      }
    }
    std::vector<size_t> index(axes_.size(), 0);
    for (size_t k = 0; k < count; ++k) {
      poll_();
      StudyPoint point;
      point.number = static_cast<int>(k + 1);
      point.folder = names::PointPath(static_cast<int>(k + 1), static_cast<int>(count));
      point.settings = s;
      point.parameters = block;
      // A fresh copy for each point, so that the lines of one point's swept values do not carry
      // over to the next.
      std::vector<int> pointLines = lines;
      // The last axis varies fastest.
      size_t rest = k;
      // Reads k as a number whose digits have the list lengths as bases, last axis first. With
      // lists of 2 and 3 values, k = 4 gives index 4 % 3 = 1 on the last axis, then 4 / 3 = 1 and
      // index 1 on the first.
      for (size_t a = axes_.size(); a-- > 0;) {
        index[a] = rest % axes_[a].values.size();
        rest /= axes_[a].values.size();
      }
      for (size_t a = 0; a < axes_.size(); ++a) {
        const Value& v = axes_[a].values[index[a]];
        Apply(point.parameters, *axes_[a].member, v);
        pointLines[static_cast<size_t>(axes_[a].member - Members().data())] = v.line;
        point.swept.push_back({axes_[a].member->name, TextOf(v)});
      }
      P& p = point.parameters;
      // Derived after the sweep is applied, since either operand may be swept: 100 nodes in steps
      // of 10 give 11. BlockFromLines demands the same equality when it reads a record back.
      p.MaxNumOfTopologiesPerTrial = p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1;
      CheckPoint(point, pointLines);
      // A point that failed its checks is still added, so the caller has to look at the problems
      // before using the points.
      study.points.push_back(std::move(point));
    }
  }

 private:
  int LineOfMember(const std::vector<int>& lines, std::initializer_list<const char*> names) {
    // The lowest of the lines that gave the named members, or 0 if none came from the file. The
    // names must exist in Members(), as the result of FindMember is used without a test.
    int line = 0;
    for (const char* n : names)
      line = std::max(line, lines[static_cast<size_t>(FindMember(n) - Members().data())]);
    return line;
  }

  // What holds only for the block as a whole.
  void CheckPoint(const StudyPoint& point, const std::vector<int>& lines) {
    const P& p = point.parameters;
    // Naming the swept values makes the messages of different points differ, so Problems does not
    // merge them as repeats.
    std::string at;
    for (const SweptValue& v : point.swept)
      at += (at.empty() ? "" : ", ") + v.name + " = " + v.text;
    at = at.empty() ? "" : "at the point " + at + ": ";

    if (p.TreeConstructionTime > p.VideoStartTime)
      Refuse(LineOfMember(lines, {"TreeConstructionTime", "VideoStartTime"}),
             at + "TreeConstructionTime (" + std::to_string(p.TreeConstructionTime) +
                 " s) comes after VideoStartTime (" + std::to_string(p.VideoStartTime) +
                 " s): the routing has to be built by the time the measured video starts");
    // Equality is refused here, while the check above lets TreeConstructionTime equal
    // VideoStartTime.
    if (p.VideoStartTime >= p.SimulationDuration)
      Refuse(LineOfMember(lines, {"VideoStartTime", "SimulationDuration"}),
             at + "VideoStartTime (" + std::to_string(p.VideoStartTime) +
                 " s) is not before the end of the simulation (SimulationDuration = " +
                 std::to_string(p.SimulationDuration) + " s)");
    // The long long factor keeps the product from overflowing an int before the limit can be
    // tested.
    const long long end = 1000000LL * p.SimulationDuration;
    // The longest of the three tails counts, plus 1 µs. With both intervals below 13206 µs, 2147 s
    // reaches 2147013207 and fits, while 2148 s does not.
    const long long latest =
        end +
        std::max<long long>({p.VideoPacketInterval, p.DataGenerationInterval, kLongestAirtime}) + 1;
    if (latest > kClockLimit)
      Refuse(LineOfMember(lines,
                          {"SimulationDuration", "VideoPacketInterval", "DataGenerationInterval"}),
             at +
                 "the last times of a run do not fit the simulation clock, an int count of "
                 "microseconds (at most 2147483647 µs): SimulationDuration x 1000000 plus one "
                 "VideoPacketInterval or DataGenerationInterval reaches " +
                 std::to_string(latest) + " µs");
    // The borders must lie at least 3 apart on both axes: 0 and 2 are refused, 0 and 3 pass.
    if (p.AreaLeftBorder + 2 >= p.AreaRightBorder || p.AreaTopBorder + 2 >= p.AreaBottomBorder)
      Refuse(LineOfMember(lines, {"AreaLeftBorder", "AreaRightBorder", "AreaTopBorder",
                                  "AreaBottomBorder"}),
             at + "the simulation area (x " + std::to_string(p.AreaLeftBorder) + " ... " +
                 std::to_string(p.AreaRightBorder) + ", y " + std::to_string(p.AreaTopBorder) +
                 " ... " + std::to_string(p.AreaBottomBorder) +
                 ") has no room inside its borders for a node placed at random");
    const long long measured = 1LL * p.VideoDuration * p.VideoPacketsPerSecond;
    if (measured > p.MaxNumOfReceptionTimes)
      Refuse(LineOfMember(lines, {"VideoDuration", "VideoPacketsPerSecond", "MaxNumOfReceptionTimes"}),
             at + "VideoDuration x VideoPacketsPerSecond = " + std::to_string(measured) +
                 " measured video packets exceed the reception times a node keeps, " +
                 std::to_string(p.MaxNumOfReceptionTimes) + "; raise MaxNumOfReceptionTimes");
    if (p.MaxNumOfTopologiesPerTrial > p.MAXNODENUM + 1)
      Refuse(LineOfMember(lines, {"MaxNumOfNonGWNodes", "NonGWNodeStep", "MAXNODENUM"}),
             at + "MaxNumOfNonGWNodes / NonGWNodeStep gives " +
                 std::to_string(p.MaxNumOfTopologiesPerTrial) +
                 " topologies a trial; the result lists hold MAXNODENUM + 1 = " +
                 std::to_string(p.MAXNODENUM + 1) + "; raise MAXNODENUM");
    // The sets grow the base by NonGWNodeStep nodes while another step fits
    // under MaxNumOfNonGWNodes; every node needs a node number.
    // Found with the base: at the line of the values, or of the base when
    // the parameter set gives them.
    int growthLine = LineOfMember(lines, {"MaxNumOfNonGWNodes", "NonGWNodeStep"});
    // Still 0 when the study uses the bundled base; the problem then concerns the file as a whole.
    if (growthLine == 0) growthLine = baseLine_;
    // Counts the whole steps that fit. With a maximum of 100 and a step of 10, a base of 50 gives
    // (100 - 10 - 50) / 10 + 1 = 5, a base of 55 gives 4, and a base of 91 fails the condition and
    // leaves 0.
    int steps = 0;
    if (baseNonGW_ <= p.MaxNumOfNonGWNodes - p.NonGWNodeStep)
      steps = (p.MaxNumOfNonGWNodes - p.NonGWNodeStep - baseNonGW_) / p.NonGWNodeStep + 1;
    // Without a step the sets hold trial 1's file only, and trial 2 of the
    // run would find no set file of its own.
    if (steps == 0 && point.settings.trials > 1)
      Refuse(growthLine,
             at + "the base network already holds " + std::to_string(baseNonGW_) +
                 " non-GW nodes, so no step of NonGWNodeStep = " + std::to_string(p.NonGWNodeStep) +
                 " fits under MaxNumOfNonGWNodes = " + std::to_string(p.MaxNumOfNonGWNodes) +
                 ": the topology sets would hold trial 1 only, and trial 2 would find no set "
                 "file; run one trial or let the base grow by one step at least");
    // Starts from all base nodes, not just the non-GW ones, because the others need node numbers
    // too. A base of 60 nodes, 50 of them non-GW, grown by 5 steps of 10 reaches 110, although the
    // non-GW count ends at 100.
    const long long nodes = baseNodes_ + 1LL * steps * p.NonGWNodeStep;
    if (nodes > p.MAXNODENUM)
      Refuse(growthLine,
             at + "growing the base network (" + std::to_string(baseNodes_) + " nodes, " +
                 std::to_string(baseNonGW_) + " of them non-GW) to MaxNumOfNonGWNodes = " +
                 std::to_string(p.MaxNumOfNonGWNodes) + " needs " + std::to_string(nodes) +
                 " nodes; the model has " + std::to_string(p.MAXNODENUM) +
                 " node numbers: raise MAXNODENUM");
    // Tested apart from MAXNODENUM, so one point can be refused for both limits.
    if (nodes > p.MaxNumOfCandidates)
      Refuse(growthLine,
             at + "the grown networks reach " + std::to_string(nodes) +
                 " nodes, more than the candidate list of a simulation holds (MaxNumOfCandidates = " +
                 std::to_string(p.MaxNumOfCandidates) + "); raise MaxNumOfCandidates");
  }
  void Refuse(int line, const std::string& message) { problems_.Refuse(line, message); }

  // The references point into the caller's input and callback, so a builder must not outlive them.
  const std::function<void()>& poll_;
  const std::vector<std::pair<const Member*, Value>>& model_;
  const std::vector<Axis>& axes_;
  int baseLine_;
  int sweepLine_;
  int baseNodes_;
  int baseNonGW_;
  Problems& problems_;
};

}  // namespace

void ResolvePoints(Study& study, const PointsInput& input, Problems& problems,
                   const std::function<void()>& poll) {
  // The builder lives for this one statement, within the lifetime of the arguments it refers to.
  // If poll throws, the points added so far stay in the study.
  PointBuilder(input, problems, poll).Resolve(study);
}

}  // namespace tess::study
