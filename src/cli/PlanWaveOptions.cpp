// The options of plan that make a plan grow in waves: --extend, which adds
// trials to a plan made before, and --precision with its companions, which
// plan the first wave of a run that goes on until a precision target is met.
// What they do is the library's (runs/PlanExtend.h).
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/Cli.h"
#include "runs/PlanExtend.h"

namespace tess::cli {

namespace {

// Turns one of the library's parsers into a CLI11 check. Both use the same convention: an empty
// string means the text is good, anything else is the message shown to the user. The lambda copies
// the function pointer, so the validator can outlive this call.
CLI::Validator Checked(std::string (*parse)(const std::string&), const char* name) {
  return CLI::Validator([parse](std::string& s) { return parse(s); }, name);
}

// Only the verdict is kept here and the parsed value is dropped. The handler parses the same text
// again with the same function, so what passes here also parses there.
std::string PrecisionCheck(const std::string& s) {
  double g = 0;
  return ParsePrecision(s, g);
}
std::string FiguresCheck(const std::string& s) {
  std::vector<int> f;
  return ParsePrecisionFigures(s, f);
}
std::string ScopeCheck(const std::string& s) {
  PrecisionScope scope{};
  return ParsePrecisionScope(s, scope);
}

// CLI11 writes into these fields while it parses the command line. maxTrials stays 0 when
// --max-trials is absent and is handed on as 0; no default is filled in here.
struct WaveOptions {
  std::string extend;
  std::string precision, figures, scope = "variant";
  int minTrials = 10, maxTrials = 0;
};

// Counts how often an option was typed, before or after the sub-command's name: the root may have
// an option of the same name. An option typed once in each place gives 2, so callers may only test
// for non-zero. The name must exist on plan, because get_option throws otherwise; on the root it
// may be absent.
int Given(const CLI::App& plan, const char* name) {
  int n = static_cast<int>(plan.get_option(name)->count());
  if (const CLI::App* root = plan.get_parent())
    if (const CLI::Option* o = root->get_option_no_throw(name)) n += static_cast<int>(o->count());
  return n;
}

}  // namespace

// Must run after plan has got --trials, --dir, --study, --overwrite and --accept-network-problems,
// since they are looked up by name here. The function returned is for use after parsing; it keeps
// a pointer to plan and a reference to ctx, so both must outlive it.
std::function<Handler()> AddPlanWaveOptions(CLI::App& plan, Context& ctx,
                                            std::shared_ptr<RunOptions> opt) {
  auto w = std::make_shared<WaveOptions>();
  CLI::Option* extend =
      plan.add_option(
              "--extend", w->extend,
              "Add trials to the plan in this folder, up to --trials: the tasks of the new trials "
              "and their topology sets, the tasks done left as they are; the plan then is the "
              "one made at once with all the trials. A study's folder: every point with fewer "
              "trials; a point's folder: that point. Options given with it must be the plan's")
          ->type_name("DIR");
  CLI::Option* precision = plan.add_option(
      "--precision", w->precision,
      "Plan the first wave (--min-trials trials) of a run that goes on until every chosen "
      "figure of every variant reaches this relative precision (\"5%\" or 0.05: the 95 % half "
      "width at most gamma/(1+gamma) of the mean); collect then says whether it is met and "
      "gives the plan --extend that adds the trials still needed")
                                  ->check(Checked(PrecisionCheck, "PERCENT"));
  CLI::Option* figures =
      plan.add_option("--precision-figures", w->figures,
                      "Figures the target is asked of (default: delay,jitter,throughput; also "
                      "coverage, delivery)")
          ->check(Checked(FiguresCheck, "LIST"));
  CLI::Option* scope =
      plan.add_option("--precision-scope", w->scope,
                      "variant: each variant's figures; paired: the paired differences to the "
                      "baseline (--baseline, else the first variant)")
          ->check(Checked(ScopeCheck, "variant|paired"))
          ->capture_default_str();
  CLI::Option* minTrials =
      plan.add_option("--min-trials", w->minTrials, "Trials of the first wave")
          ->check(WaveTrials())
          ->capture_default_str();
  CLI::Option* maxTrials =
      plan.add_option("--max-trials", w->maxTrials,
                      "The most trials the waves may reach (default: 1000)")
          ->check(WaveTrials());
  AddBaselineOption(plan, opt->baseline);
  CLI::Option* baseline = plan.get_option("--baseline");
  baseline->description(
      "With --precision: the variant (1..8) the paired differences are taken to, in the paired "
      "scope's target and in paired.csv, for every collect of the plan (default: the first "
      "variant)");
  // needs() looks at options that were typed, so the default "variant" of the scope does not by
  // itself demand --precision.
  for (CLI::Option* o : {figures, scope, minTrials, maxTrials, baseline}) o->needs(precision);
  CLI::Option* trials = plan.get_option("--trials");
  // A precision run takes its trial counts from --min-trials and --max-trials, so a fixed --trials
  // would contradict it; --extend below is the opposite and cannot do without one.
  precision->excludes(trials);
  for (const char* name : {"--dir", "--study", "--overwrite", "--accept-network-problems"})
    extend->excludes(plan.get_option(name));
  extend->excludes(precision);
  extend->needs(trials);

  CLI::App* self = &plan;
  // The choice has to wait for this call: while the options are being registered every count is
  // still 0.
  return [self, w, opt, &ctx]() -> Handler {
    const CLI::App& p = *self;
    if (p.get_option("--extend")->count() > 0) {
      PlanExtension x;
      x.dir = w->extend;
      x.trials = opt->trials;
      // Only what the user typed is copied. A default, such as that of --seed, must not look like
      // a value that the plan in the folder has to match.
      if (Given(p, "--simulations")) x.simulations = opt->simulations;
      if (Given(p, "--seed")) x.seed = opt->seed;
      if (Given(p, "--multicast-rate")) x.multicastRate = opt->multicastRate;
      if (Given(p, "--base")) x.base = opt->base;
      if (Given(p, "--parameter-set")) x.parameterSet = ctx.parameterSet;
      return [&ctx, x] { return ExtendPlanInFolder(ctx, x); };
    }
    if (p.get_option("--precision")->count() > 0) {
      // The results of the parsers are not looked at because the checks have already refused bad
      // text. With no --precision-figures, t.figures keeps the value it was constructed with.
      PrecisionTarget t;
      ParsePrecision(w->precision, t.gamma);
      if (!w->figures.empty()) ParsePrecisionFigures(w->figures, t.figures);
      ParsePrecisionScope(w->scope, t.scope);
      t.minTrials = w->minTrials;
      t.maxTrials = w->maxTrials;
      t.baseline = opt->baseline;
      return [&ctx, opt, t] { return PlanPrecisionInFolder(ctx, *opt, t); };
    }
    // An empty Handler tests false and says that neither --extend nor --precision was given.
    return {};
  };
}

}  // namespace tess::cli
