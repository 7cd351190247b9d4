// The task mode of "Run Simulation": the (variant, trial) tasks are
// independent, each on a fresh form of its own. A task's form gets the
// settings of the experiment (the parameter block, the source and K, the rate
// borders and choices, the working folder) and a generator of its own,
// std::mt19937 seeded with std::seed_seq{seed, variant, trial} (variant = the
// algorithm number 1..8 of the result file name, trial from 1), for the
// routing, while the data traffic of each simulation draws from one seeded
// with std::seed_seq{seed, trial, topology, simulation} and the choice of the
// sender from one seeded with std::seed_seq{seed, trial, topology,
// simulation, 2}, the same for every variant. A task thus does the same work
// whichever thread or process runs it and whenever it runs, and the result
// files are the same bytes for every number of threads. The tasks of one
// trial are taken by one thread together, which runs their variants side by
// side and what their simulations have in common once (SharedTrial.cpp); a
// task's result is the same as when it runs alone.
// The messages of the tasks reach the form's host after all tasks ended, in
// task order, a repeated model message with its count.
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Unit1.h"
#include "engine/Simulation.h"
#include "controls/SysUtils.h"
#include "experiment/ExperimentSteps.h"

namespace tess {

namespace {

// A message of a task: its text, and how often a simulation raised it (0: a
// message given as it came).
struct TaskMessage {
  std::string text;
  unsigned long long count = 0;
};

// The host of a task's form: keeps the messages, asks the experiment's host
// whether to stop, and has no dialogs (the folder is the experiment's).
class TaskHost : public THost {
 public:
  TaskHost(THost& main, std::mutex& mainLock, std::atomic<bool>& stop)
      : main_(main), mainLock_(mainLock), stop_(stop) {}
  std::vector<TaskMessage> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back({text, 0}); }
  void ShowRepeatedMessage(const std::string& text, unsigned long long count) override {
    Messages.push_back({text, count});
  }
  bool ExecuteOpenDialog(TOpenDialog&) override { return false; }
  bool ExecuteSaveDialog(TSaveDialog&) override { return false; }
  bool StopRequested() override {
    if (stop_) return true;
    std::lock_guard<std::mutex> lock(mainLock_);
    if (main_.StopRequested()) stop_ = true;
    return stop_;
  }

 private:
  THost& main_;
  std::mutex& mainLock_;
  std::atomic<bool>& stop_;
};

struct Task {
  std::vector<TaskMessage> messages;
  std::exception_ptr error;
  bool ran = false;
};

}  // namespace


std::unique_ptr<TForm1> steps::TaskForm(const TForm1& settings, int a, int t,
                                 const ExperimentOptions& options, THost& host,
                                 ExperimentOptions& taskOptions) {
  auto form = std::make_unique<TForm1>(host, settings.BuildSet);
  TForm1& f = *form;
  f.SetParameters(settings);
  if (options.trials > 0) f.NumOfTrials = options.trials;
  if (options.simulations > 0) f.NumOfSimulationsPerTopology = options.simulations;
  f.WorkingFolder = settings.WorkingFolder;
  f.FileLayout = settings.FileLayout;
  f.Edit1.Text = settings.Edit1.Text;
  f.Edit2.Text = settings.Edit2.Text;
  f.EditBorder11_5_5.Text = settings.EditBorder11_5_5.Text;
  f.EditBorder5_5_2.Text = settings.EditBorder5_5_2.Text;
  f.EditBorder2_1.Text = settings.EditBorder2_1.Text;
  f.ComboBoxFixRateSelection.SetItemIndex(settings.ComboBoxFixRateSelection.ItemIndex);
  f.ComboBoxMcastGroup.SetItemIndex(settings.ComboBoxMcastGroup.ItemIndex);
  std::seed_seq seq{options.seed, static_cast<unsigned>(a + 1), static_cast<unsigned>(t + 1)};
  f.RandomEngine.seed(seq);
  f.RandomDrawCount = 0;
  taskOptions = options;
  taskOptions.jobs = 0;
  taskOptions.pairedTraffic = true;
  return form;
}

void TForm1::RunExperimentTask(int a, int t, const ExperimentOptions& options,
                               THost& host) const {
  ExperimentOptions taskOptions;
  const std::unique_ptr<TForm1> form = steps::TaskForm(*this, a, t, options, host, taskOptions);
  // The thread's simulation tables, made once and used by every task it runs.
  thread_local const std::shared_ptr<Simulation> simulation = std::make_shared<Simulation>();
  form->SimulationEngine = simulation;
  form->RunExperimentTrial(a, t, taskOptions);
}

void TForm1::RunTasksInParallel(int count, int jobs,
                                const std::function<void(int, THost&)>& body,
                                const std::vector<int>& order) {
  std::vector<std::vector<int>> groups;
  for (int k = 0; k < count; ++k)
    groups.push_back({order.empty() ? k : order[static_cast<size_t>(k)]});
  RunTaskGroupsInParallel(count, groups, jobs,
                          [&](const std::vector<int>& group, const std::vector<THost*>& hosts,
                              std::vector<std::exception_ptr>& errors) {
                            try {
                              body(group[0], *hosts[0]);
                            } catch (...) {
                              errors[0] = std::current_exception();
                            }
                          });
}

void TForm1::RunTaskGroupsInParallel(int count, const std::vector<std::vector<int>>& groups,
                                     int jobs, const TaskGroupBody& body) {
  std::vector<Task> tasks(static_cast<size_t>(std::max(count, 0)));
  std::mutex lock;  // the experiment's host
  std::atomic<bool> stop{false};
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t k = next++; k < groups.size() && !stop; k = next++) {
      const std::vector<int>& group = groups[k];
      std::vector<std::unique_ptr<TaskHost>> owned;
      std::vector<THost*> hosts;
      for (size_t i = 0; i < group.size(); ++i) {
        owned.push_back(std::make_unique<TaskHost>(Host, lock, stop));
        hosts.push_back(owned.back().get());
      }
      std::vector<std::exception_ptr> errors(group.size());
      try {
        body(group, hosts, errors);
      } catch (...) {
        // An error of no one task: the group's first task takes it.
        if (!group.empty() && !errors[0]) errors[0] = std::current_exception();
      }
      for (size_t i = 0; i < group.size(); ++i) {
        Task& task = tasks[static_cast<size_t>(group[i])];
        task.error = errors[i];
        if (task.error) stop = true;  // the first failure ends the run, as it does in order
        task.messages = std::move(owned[i]->Messages);
        task.ran = true;
      }
    }
  };
  const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(groups.size())));
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (std::thread& th : pool) th.join();

  // Messages in task order up to the first task that failed for a reason of
  // its own; the tasks that a failure stopped ended with EAbort, which is
  // reported only when no task failed otherwise.
  auto isAbort = [](const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const EAbort&) {
      return true;
    } catch (...) {
      return false;
    }
  };
  size_t failed = tasks.size();
  for (size_t i = 0; i < tasks.size() && failed == tasks.size(); ++i)
    if (tasks[i].error && !isAbort(tasks[i].error)) failed = i;
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (!tasks[i].ran) continue;  // not taken before the stop
    for (const TaskMessage& m : tasks[i].messages) {
      if (m.count == 0)
        ShowMessage(m.text);
      else
        Host.ShowRepeatedMessage(m.text, m.count);
    }
    if (i == failed) std::rethrow_exception(tasks[i].error);
  }
  for (const Task& task : tasks)
    if (task.error) std::rethrow_exception(task.error);
  CheckStop();
}

void TForm1::RunExperimentInParallel(int first, int last, const ExperimentOptions& options) {
  struct Key {
    int a, t;
  };
  std::vector<Key> keys;
  for (int a = first; a <= last; ++a)
    for (int t = 0; t < NumOfTrials; ++t) keys.push_back({a, t});

  std::mutex lock;  // the callbacks, one call at a time
  ExperimentOptions taskOptions = options;
  if (options.onSimulationStart)
    taskOptions.onSimulationStart = [&](const ExperimentProgress& p) {
      std::lock_guard<std::mutex> guard(lock);
      options.onSimulationStart(p);
    };
  if (options.onTaskFinished)
    taskOptions.onTaskFinished = [&](const TaskRecord& r) {
      std::lock_guard<std::mutex> guard(lock);
      options.onTaskFinished(r);
    };
  // A thread runs the variants of one trial side by side.
  std::vector<std::vector<int>> groups(static_cast<size_t>(std::max(NumOfTrials, 0)));
  for (size_t i = 0; i < keys.size(); ++i)
    groups[static_cast<size_t>(keys[i].t)].push_back(static_cast<int>(i));
  RunTaskGroupsInParallel(
      static_cast<int>(keys.size()), groups, options.jobs,
      [&](const std::vector<int>& group, const std::vector<THost*>& hosts,
          std::vector<std::exception_ptr>& errors) {
        std::vector<int> items;
        for (int i : group) items.push_back(keys[static_cast<size_t>(i)].a);
        const int t = keys[static_cast<size_t>(group[0])].t;
        if (group.size() == 1) {
          try {
            RunExperimentTask(items[0], t, taskOptions, *hosts[0]);
          } catch (...) {
            errors[0] = std::current_exception();
          }
          return;
        }
        RunExperimentTasks(items, t, std::vector<ExperimentOptions>(group.size(), taskOptions),
                           hosts, errors);
      });
}

}  // namespace tess
