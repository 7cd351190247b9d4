// The main form: the one owner of all state of the simulator.
//
// TForm1 holds the window's controls, the parameter block and the tables of
// every subsystem (each subsystem declares its tables in its own folder and
// the form takes them in as plain data). Every operation is a method of the
// form; its definition lives in the folder of the subsystem it belongs to.
// Handlers are started by a front end through Invoke(), which reports an
// escaping error the way the window platform does (a message box) and lets
// the program go on.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/FolderLock.h"
#include "app/FolderNames.h"
#include "app/Parameters.h"
#include "controls/Controls.h"
#include "engine/EngineState.h"
#include "engine/Mt19937.h"
#include "experiment/ExperimentState.h"
#include "islands/IslandState.h"
#include "optimization/OptimizationState.h"
#include "routing/RoutingState.h"
#include "topology/TopologyState.h"

namespace tess {

class TForm1 : public SimulationParameters,
               public TopologyState,
               public RoutingState,
               public EngineState,
               public ExperimentState,
               public IslandState,
               public OptimizationState {
 public:
  // Builds the form with the given parameter set and runs FormCreate.
  explicit TForm1(THost& host, ParameterSet set = ParameterSet::A);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---- platform services -------------------------------------------------
  THost& Host;
  ParameterSet BuildSet;
  std::string Caption = "WMN Simulation";
  int ClientWidth = 1078, ClientHeight = 747;
  TCanvas Canvas;
  // The folder that relative file names refer to (the current working folder
  // of the window program); a confirmed open dialog moves it to the chosen
  // file's folder.
  std::filesystem::path WorkingFolder;
  // Where a planned run's set and result files lie in WorkingFolder (flat:
  // in the folder itself); PathOf places those names by it.
  names::Layout FileLayout;
  std::filesystem::path PathOf(const std::string& fileName) const;
  void AdoptDialogFolder(const std::string& chosenFile);
  // The window's form holds the lock of the working folder while a handler
  // writes there (Run Simulation, Create Topology Sets, the Trial Button), as
  // the command line holds it for its runs; a front end that takes the lock
  // itself leaves this false.
  bool LockWorkingFolder = false;
  // The lock of the working folder for the handler `what` when
  // LockWorkingFolder, else none. EFolderInUse (with the message the command
  // line gives) when another run holds the folder.
  FolderLock HoldWorkingFolder(const std::string& what) const;

  void ShowMessage(const std::string& text) { Host.ShowMessage(text); }
  // Runs a handler; an escaping error is shown as a message and ends the handler.
  // Returns false when the handler ended with an error.
  bool Invoke(const std::function<void()>& handler);
  // Ends the running job with EAbort when the person asked it to stop.
  void CheckStop() {
    if (Host.StopRequested()) throw EAbort();
  }
  // Repaints the form: every line drawn on the canvas is gone.
  void Repaint();

  // The one generator of every random choice, started from the same state at
  // every start: the sequence of std::mt19937 default-constructed (kept in
  // 32-bit words, engine/Mt19937.h), value = engine() >> 1. Raw engine
  // output only: the std distributions differ between libraries.
  Mt19937 RandomEngine;
  unsigned long long RandomDrawCount = 0;
  int RandomBelow(int n) {
    if (n <= 0) return 0;
    ++RandomDrawCount;
    return static_cast<int>((RandomEngine() >> 1) % static_cast<unsigned>(n));
  }
  // The medium's draws: the background data traffic draws through
  // TrafficBelow and the choice of the sender through SenderBelow, both from
  // the one generator unless the medium has generators of its own. The task
  // mode of an experiment gives it two, seeded for every simulation, so that
  // every variant sees the same ON/OFF traffic and the same sequence of
  // sender draws, while the routing goes on drawing from RandomEngine. Two
  // variants that route alike then run alike; the traffic has a stream apart
  // from the senders so that it stays the same when the variants' runs part.
  bool OwnTrafficGenerator = false;
  Mt19937 TrafficEngine;
  Mt19937 SenderEngine;
  unsigned long long TrafficDrawCount = 0;
  unsigned long long SenderDrawCount = 0;
  int TrafficBelow(int n) { return MediumBelow(TrafficEngine, TrafficDrawCount, n); }
  int SenderBelow(int n) { return MediumBelow(SenderEngine, SenderDrawCount, n); }
  int MediumBelow(Mt19937& engine, unsigned long long& count, int n) {
    if (!OwnTrafficGenerator) return RandomBelow(n);
    if (n <= 0) return 0;
    ++count;
    return static_cast<int>((engine() >> 1) % static_cast<unsigned>(n));
  }

  // ---- controls ------------------------------------------------------------
  TPanel PanelTop, PanelLeft, PanelBottom, PanelRight;
  // editing column
  TButton ButtonSaveFile, ButtonOpenFile;
  TButton ButtonAddItem;
  TLabel LabelAddItemNo;
  TEdit EditItemNum;
  TLabel LabelAddItemType;
  TComboBox ComboBoxItemType;
  TButton ButtonDeleteItem, ButtonCreateEdge;
  TLabel LabelFirstEdge;
  TEdit EditFirstEdgeNode;
  TLabel LabelSecondEdge;
  TEdit EditSecondEdgeNode;
  TLabel LabelEdgeValue;
  TEdit EditEdgeValue;
  TLabel LabelEdgeValueMbps, LabelEdgeIsland;
  TComboBox ComboBoxEdgeIsland;
  TButton ButtonDeleteEdge, ButtonRefreshEdges, Button2;
  TButton ButtonApplyDistBasedDRs, ButtonFixMinDR;
  TComboBox ComboBoxFixRateSelection;
  TComboBox ComboBoxMcastGroup;
  TEdit EditNode2Mgroup;
  TButton ButtonSetVideoMgroup;
  TComboBox ComboBoxAlgorithmSet;
  TLabel Label9;
  TEdit Edit1;
  TLabel Label10;
  TEdit Edit2;
  TButton Button10, Button9;
  TButton ButtonScaleTopology;
  TEdit EditScaleTopology;
  TLabel LabelScaleTopology;
  TEdit EditMoveTopology;
  TButton ButtonMoveTopologyUp, ButtonMoveTopologyDown, ButtonMoveTopologyLeft,
      ButtonMoveTopologyRight;
  // run controls
  TProgressBar ProgressBarSimulation;
  TLabel LabelSimulationProgress, Label8, LabelNonGWNodeNum, LabelSimulationNo, LabelTrialNum;
  // hidden at start
  TMemo MemoNodeText, MemoForLOG, MemoForMatlabData;
  TButton Button1, ButtonOpenInfo;
  TTabbedNotebook TabbedNotebookInfoScreen;
  TButton Button7, Button8;
  TLabel LabelIsland1, LabelIsland2, LabelIsland3;
  TButton Button4, Button5;
  TButton ButtonConnectNode;
  TComboBox ComboBoxConnectRandNodeOption;
  TLabel LabelConnectRandNodeOption;
  TComboBox ComboBoxEqualCaseMode;
  TLabel LabelEqualCaseMode;
  TLabel LabelRandomNodeIsland1, LabelRandomNodeIsland2, LabelRandomNodeIsland3;
  TButton ButtonRandomizeEdges, ButtonCreateRandomNode, ButtonShowNeighbors, Button6;
  TButton ButtonOptimizeThroughput, ButtonOptimizeThroughput2, ButtonOptimizeThroughput3,
      ButtonOptimizeThroughputV2, ButtonOptimizeThroughput2V2, ButtonOptimizeThroughput3V2;
  TComboBox ComboBoxOptimizationNumber;
  TButton Button3;
  TShape Shape1, Shape2;
  // info screen page "Throughput Table"
  TLabel Label1, Label2, Label3, Label4, Label5;
  TStringGrid StringGridThroughputTable;
  // info screen page "Distance vs Capacity Chart"
  TPanel Panel1;
  TShape Shape11Mbps, Shape5_5Mbps, Shape2Mbps, Shape1Mbps;
  TLabel Label11Mbps, Label5_5Mbps, Label2Mbps, Label1Mbps;
  TLabel LabelOrigin, LabelBorder11_5_5, LabelBorder5_5_2, LabelBorder2_1, LabelBorderMax;
  TLabel LabelBorderTitle11_5_5, LabelBorderTitle5_5_2, LabelBorderTitle2_1;
  TEdit EditBorder11_5_5, EditBorder5_5_2, EditBorder2_1;
  TUpDown UpDownBorder11_5_5, UpDownBorder5_5_2, UpDownBorder2_1;
  TLabel LabelDistVsCapChartScale;
  // info screen page "Optimization History"
  TLabel Label6, Label7, LabelOptimizationProgressStatus;
  TStringGrid StringGridOptimizationDB, StringGridOptimizationDBTemp;
  TMemo MemoOptimisationDataForMatlab;
  TButton ButtonSaveOptimizationDatFile;
  TProgressBar ProgressBarOptimization;
  // info screen page "Brute Force"
  TStringGrid StringGridCombinationTableTemp, StringGridPermutationTable,
      StringGridCombinationTable, StringGridBruteForceTable;
  TButton ButtonCreateCombinationPermutationTables;
  TProgressBar ProgressBarBruteForce;
  TLabel LabelProgressBarStatus, LabelBruteForceResultingLine, LabelBruteForceResultingLineNum,
      LabelBruteForceResultingOverallThroughput, LabelBruteForceResultingThr;
  // not visible
  TOpenDialog OpenDialogNodeText;
  TSaveDialog SaveDialogNodeText, SaveDialogOptimizationDatFile;
  TTimer TimerOptimization;

  // ---- start-up (app/) -------------------------------------------------------
  void FormCreate();
  // The sizes of the form's tables (from the block FormCreate or
  // SetParameters gave it). The model's bounds are these.
  Capacities Cap{};
  // Gives the form another parameter block. A block with other capacities
  // sizes every table anew, which needs an empty network (the tables start
  // over as FormCreate leaves them); Exception otherwise.
  void SetParameters(const SimulationParameters& block);
  void Button8Click();  // "TB2": does nothing
  // FormCreate step 8: the routing tables to their start values.
  void ResetRoutingStartState();
  // FormCreate step 9's counters: no transmission, data packet 1, slot 0.
  void ResetEngineCounters();

  // ---- topology model (topology/) -------------------------------------------
  bool AddNode(int n, int x, int y, int type);
  void DeleteNode(int n, int i);
  void DeleteAllNodes();
  void CreateEdge(int a, int b, float value, int island);
  int FindEdge(int a, int b) const;
  int ScanForEdge(int a, int b) const;  // FindEdge without its record of positions
  void DeleteEdge(int i);
  void DeleteAllEdges();
  bool InsertNeighbor(int n, int m);
  bool RemoveNeighbor(int n, int m);
  void SyncNodeLocationsFromShapes();
  static double NodeDistance(int x1, int y1, int x2, int y2);
  double NodeDistanceOf(int a, int b) const;  // between two nodes' locations
  bool IsActiveNode(int n) const;
  int FirstFreeNodeNumber() const;
  int ActiveListIndexOf(int n) const;
  void AssignEdgeRateGroups();
  float RateFromDistance(float d);
  // editor
  void ButtonAddItemClick();
  void FormMouseDown(int x, int y);
  void FormClick();
  void ButtonDeleteItemClick();
  void ShapesMouseDown(const TShape* shape, bool leftButton);
  bool FormDragOver(const TShape* source) const;
  void FormDragDrop(int x, int y);
  void ButtonCreateEdgeClick();
  void ButtonDeleteEdgeClick();
  void ButtonRefreshEdgesClick() { RefreshEdges(); }
  void RefreshEdges();
  void Button2Click() { DeleteAllNodes(); }
  void Button1Click() { ShowAllGWs(); }
  void ShowAllGWs();
  void ButtonOpenInfoClick();
  // topology text file
  void BuildTopologyText();
  void ParseTopologyText();
  void ButtonSaveFileClick();
  void ButtonOpenFileClick();
  // rate controls
  void MoveBorder11_5_5(int x);
  void MoveBorder5_5_2(int x);
  void MoveBorder2_1(int x);
  void FixMinDR();
  void ButtonFixMinDRClick() { FixMinDR(); }
  void ApplyDistBasedDRs();
  void ButtonApplyDistBasedDRsClick() { ApplyDistBasedDRs(); }
  void EditBorder11_5_5KeyPress(char key);
  void EditBorder11_5_5Change();
  void UpDownBorder11_5_5Changing();
  void EditBorder5_5_2KeyPress(char key);
  void EditBorder5_5_2Change();
  void UpDownBorder5_5_2Changing();
  void EditBorder2_1KeyPress(char key);
  void EditBorder2_1Change();
  void UpDownBorder2_1Changing();
  // transforms
  enum class MoveDirection { Up, Down, Left, Right };
  void MoveTopology(MoveDirection dir);
  void ButtonMoveTopologyUpClick() { MoveTopology(MoveDirection::Up); }
  void ButtonMoveTopologyDownClick() { MoveTopology(MoveDirection::Down); }
  void ButtonMoveTopologyLeftClick() { MoveTopology(MoveDirection::Left); }
  void ButtonMoveTopologyRightClick() { MoveTopology(MoveDirection::Right); }
  void ScaleTopology();
  void ButtonScaleTopologyClick() { ScaleTopology(); }
  // topology sets
  void ConnectWithinMinDRRange(int n);
  void PlaceRandomNodes();
  void CreateTopologySets();
  void Button10Click() { CreateTopologySets(); }

  // ---- multicast routing (routing/) -------------------------------------------
  void ButtonSetVideoMgroupClick();
  static std::string booltostr(bool b) { return b ? "1" : "0"; }
  void AddChild(TRouteTreeRecord& rec, int c, int r);
  void RemoveChild(TRouteTreeRecord& rec, int c);
  void AddUncoveredChild(TRouteTreeRecord& rec, int c, int r);
  void RemoveUncoveredChild(TRouteTreeRecord& rec, int c);
  void FillGWPool();
  bool TakeFromGWPool(int g);
  void ReturnToGWPool(int g);
  void ResetAccessArea(int a);
  void BuildRouteTree(int a, int root, int h0, int K, bool oneGW, int g);
  void BuildMultiRootRouteTree(int a, const int* roots, int count, int h0, int K, bool oneGW,
                               int g);
  void ExpandNode(int a, int p, int h0, int h, bool oneGW, int g, bool multiRoot);
  bool ChooseUGW(int a, int g, int T);
  void RefreshIdleRatios(int T);
  int NextAreaRoot(int prev);
  void CollectUncoveredReceivers(int g);
  void SnapshotAccessAreaNodeSet(int a);
  void RecolourNodes();
  void BuildMulticastRouting(int g, int K, int T);
  void ReleaseNode(int v, bool force);
  void HandBackSurplusGWs(int a);
  bool ReleaseTakesUGW(int a, int gw) const;
  void SelectForwarders(int a, int g, int L0);
  void MakeForwarder(int a, int g, int f, int l);
  // The routing of a simulation at tree construction time: BuildMulticastRouting
  // with the K of Edit2, repeated with K + 1 (forwarding duties, IsCovered and
  // NumOfAccessAreas cleared first) while the receivers of `group` are not all
  // covered and K < MaxK. Leaves the last K in CurrentK.
  void BuildRoutingWithCoverageLoop(int group, int now);
  void ClearForwardingDuties();  // every IsForwarder false, every NumOfReceivers 0
  // The switches of an algorithm variant (item index of ComboBoxAlgorithmSet).
  struct RoutingVariant {
    bool stealing, oneGWArea0, oneGWSecondary, handBack, merge, singleParent;
  };
  static RoutingVariant RoutingVariantOf(int itemIndex);
  RoutingVariant CurrentRoutingVariant() const;  // read from the combo box at each call
  int MulticastRateGroup() const;  // item of ComboBoxFixRateSelection, -1 when none
  int EdgeRateGroupOf(int p, int v) const;  // -1: no edge, or an edge without rate group
  bool IsNodeNumber(int n) const;
  bool IsGatewayNode(int n) const;
  bool IsMemberOf(int n, int g) const;
  void FillNodeShape(int n, TColor colour);  // no shape: nothing happens
  // Construction helpers of the route trees.
  void GrowRouteTree(int a, const int* roots, int count, int h0, int K, bool oneGW, int g,
                     bool multiRoot);
  bool EnterRoot(int a, int root, int h0);
  bool CanTakeChild(int a, int p, int v, int r, int h, int h0) const;
  void TakeChild(int a, int p, int v, int r, int h, int h0, int g);
  bool AreaListsGWAlready(int a, int gw) const;
  void ListAreaGW(int a, int gw);
  // Forwarder selection helpers.
  bool NeedsStream(int c, int g) const;
  void RecordUnservedNodes(int a, int g, int l);
  bool RateGroupChosenForSelection();

  // ---- simulation engine (engine/) --------------------------------------------
  // One simulation of `group` by the simulation class (engine/Simulation.h).
  void RunSimulation(int group);
  // The members of `group` other than the UGW, in ActiveNodeList order, into
  // VideoReceiverList; the share of them that the routing covers (percent).
  void BuildVideoReceiverList(int group);
  float CoveragePercentage(int group);
  // Before each simulation: the form's buffer counts, the reception times and
  // the data sources of the active nodes.
  void ResetAllBuffers();

  // ---- experiments and results (experiment/) ---------------------------------
  void RunExperiment();
  void Button9Click() { RunExperiment(); }
  void RunGrowingTopologyExperiment();
  void Button7Click() { RunGrowingTopologyExperiment(); }
  // The same loops with part of the work chosen by the caller (the command
  // line); the window runs them with the default options.
  void RunExperiment(const ExperimentOptions& options);
  void RunGrowingTopologyExperiment(const ExperimentOptions& options);
  // One (variant, trial) task of RunExperiment: every topology of the trial's
  // set, then the trial's result file.
  void RunExperimentTrial(int a, int t, const ExperimentOptions& options);
  // RunExperiment's tasks on options.jobs threads (see ExperimentOptions).
  void RunExperimentInParallel(int first, int last, const ExperimentOptions& options);
  // One task of the task mode (see ExperimentOptions::jobs), on a fresh form
  // of its own that takes this form's settings and talks to `host`: the
  // parameter block with the counts of `options`, the source and K, the rate
  // borders and choices, the multicast group and the working folder. Its
  // result is the same bytes whichever thread, process or host runs it.
  void RunExperimentTask(int a, int t, const ExperimentOptions& options, THost& host) const;
  // Runs body(i, host) for i = 0 ... count - 1 on `jobs` threads, each call
  // with a host of its own that keeps the messages and shares the stop of
  // this form's host. The messages reach this form's host in task order
  // after every task ended; the first task that fails stops the others, and
  // its error is raised here. `order`, if given (a permutation of 0 ...
  // count - 1), is the order in which the threads take the tasks.
  void RunTasksInParallel(int count, int jobs, const std::function<void(int, THost&)>& body,
                          const std::vector<int>& order = {});
  // The same for groups of tasks: a thread takes a group (in the order
  // given) and runs body(group, hosts, errors) with a host per task of the
  // group; errors[i] takes the error that ended the group's task i (none:
  // it finished).
  using TaskGroupBody = std::function<void(const std::vector<int>&, const std::vector<THost*>&,
                                           std::vector<std::exception_ptr>&)>;
  void RunTaskGroupsInParallel(int count, const std::vector<std::vector<int>>& groups, int jobs,
                               const TaskGroupBody& body);
  // The tasks of trial t (from 0) of the task mode for the combo items
  // `items`, on this thread: task i on a fresh form as RunExperimentTask
  // makes it, with options[i] and hosts[i], writing the same result file and
  // giving the same record and messages as RunExperimentTask would. What the
  // variants' simulations have in common is run once: the first seconds of
  // each simulation up to the routing, and the rest of it once for every
  // routing that differs (experiment/SharedTrial.cpp). errors[i] takes the
  // error that ended task i; an error ends every task of the trial (EAbort
  // for those it stopped).
  void RunExperimentTasks(const std::vector<int>& items, int t,
                          const std::vector<ExperimentOptions>& options,
                          const std::vector<THost*>& hosts,
                          std::vector<std::exception_ptr>& errors) const;
  // Topology sets for the first `trials` trials (the window makes NumOfTrials);
  // returns the number of set files written. `trialWritten(t)`, if given, is
  // called as soon as every set file of trial t is written.
  int CreateTopologySets(int trials, const std::function<void(int)>& trialWritten = {});
  void ResetRunState();
  void ClearMulticastTrees();
  void ResetSimulationCounters();
  void PrepareSimulation();
  void ComputeSimulationStatistics(int s);
  void AverageOverSimulations(int t);
  void WriteResultFile(const std::string& fileName);

  // ---- islands (islands/) -----------------------------------------------------
  void ShowIslands();
  void Button4Click() { ShowIslands(); }
  void IslandNodesCheck();
  void Button5Click() { IslandNodesCheck(); }
  void RefreshThroughputTable();
  int FindThroughputRow(int r1, int r2, int r3) const;
  void ButtonConnectNodeClick();
  void ConnectNodeToIsland(int node, int x, int y);
  void RandomizeEdges();
  void ButtonRandomizeEdgesClick() { RandomizeEdges(); }
  void CreateRandomNode();
  void ButtonCreateRandomNodeClick() { CreateRandomNode(); }
  void ShowNeighbors();
  void ButtonShowNeighborsClick() { ShowNeighbors(); }
  void BuildCroppableNodes();
  bool Reach(int s, int t);
  void Button6Click();

 private:
  // Island connection: the nearest member of island k (1..3) to (x, y) other
  // than `node` itself, and the link rate that distance allows (0: no link).
  // The pair's node entry is written only when the island has such a member.
  void FindIslandLink(int k, int node, int x, int y, TIslandConnectionPair& pair,
                      float& minDistance);
  // Captions of LabelRandomNodeIsland1..3 from the three rates.
  void ShowIslandRates(const TIslandConnectionPair (&pairs)[3]);
  // "User" choice: the island of the highest rate, 0 when none has a link.
  static int IslandByLinkRate(int r1, int r2, int r3);
  // Ties of the "System" choice, by ComboBoxEqualCaseMode; `row` is the
  // throughput table row of the node's rates.
  int EqualCase(int a, int b, int row);
  int EqualCase3(int row);
  // Depth-limited search behind Reach: every call marks a new node first, so
  // the depth never exceeds the number of nodes.
  bool ReachWithin(int s, int t, int depth);

 public:

  // ---- throughput optimization (optimization/) ------------------------------
  static long double TimeStampOf(TDateTime t);
  void StartOptimizationHistory(bool isFirstRun);
  void AddOptimizationHistoryRow(int i);
  void ResampleFirstRun();
  void AccumulateRun();
  void AverageRuns(int N);
  void WriteOptimizationPlotData();
  void StartStepHistory();
  void AddStepHistoryRow(int i);
  void WriteStepPlotData();
  void ButtonSaveOptimizationDatFileClick();
  void TimerOptimizationTimer();
  void DisconnectNode(int node);
  int PickCroppableNode();
  float ReadOverallThroughput();
  // The same cell at the full precision of the text-to-float conversion.
  long double ReadOverallThroughputExact() const;
  enum class StepKind { Single, Pair, Triple };
  // One optimization step; false when no croppable node was there to move
  // (nodes the step had already picked are attached again).
  bool ApplyStep(StepKind kind);
  // Connection orders of the triple step (indices into the picked nodes).
  static const int TrialOrders[6][3];
  // The trial with the highest reading; the earliest of equal maxima.
  static int BestTrialOrder(const float (&trialThroughput)[6]);
  // Whether the pair step keeps its second order (v before u): unless the
  // full-precision second reading is below the single-precision first one.
  static bool PairKeepsSecondOrder(float firstOrderThroughput, long double secondReading);
  // The stop rule after step i: true when the overall throughput grew by
  // less than 5 % of its current value over the last 20 steps.
  bool OptimizationStopRuleFires(int i) const;
  // A run whose overall value never lets the stop rule fire ends here.
  static constexpr int MaxOptimizationSteps = 1000;
  // Largest network the brute force takes: 3150 x 5! = 378000 lines.
  static constexpr int MaxBruteForceNodes = 11;
  static constexpr int MinBruteForceNodes = 10;
  // False (with a message, nothing changed) when N is below 1.
  bool RunOptimizationSeries(StepKind kind, int N);
  void RunSingleOptimization(StepKind kind);
  void ButtonOptimizeThroughputClick();
  void ButtonOptimizeThroughputV2Click();
  void ButtonOptimizeThroughput2V2Click();
  void ButtonOptimizeThroughput3V2Click();
  void ButtonOptimizeThroughput2Click();
  void ButtonOptimizeThroughput3Click();
  void BuildCombinationTables(int N);
  void EnumeratePairSets(int start, int end);
  void BuildPermutationTable(int M);
  // False (with a message, nothing built) for a network the brute force
  // cannot take.
  bool BuildBruteForceTable(int N);
  void RunBruteForce();
  void ButtonCreateCombinationPermutationTablesClick();
  void Button3Click() { RunBruteForce(); }

 private:
  // The step loop of one run: timed or step-numbered history rows, the stop
  // rule and the step bound; one stop check per step.
  void RunOptimizationSteps(StepKind kind, bool timedHistory);
  // Picks of the step so far, connected back when a later pick finds nothing.
  void ReconnectNodes(const int* nodes, int count);
  void ConnectAtOwnLocation(int node);
  // Whether the brute force can take a network of N nodes; shows why not.
  bool BruteForceSizeAllowed(int N);
  // Node number of a table index (1-based position in ActiveNodeList).
  int NodeOfIndex(int index) const;

 public:

 private:
  void BuildControls();
  void SetElementStartValues();
  // Every table sized from Cap.
  void SizeTables();
  void StartTables();
};

}  // namespace tess
