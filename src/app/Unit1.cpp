/*
 * Builds the simulator's main form and keeps its model tables sized and reset. Construction places
 * the controls first, then derives the capacities from the chosen parameter set, sizes the tables,
 * fills their records and sets the start state. Later parameter changes go through SetParameters,
 * which compares the new capacities with Cap and decides whether a plain copy, a buffer resize or
 * a full rebuild is needed. Cap is the shared link: sizing and reset loops take their bounds from
 * it, so it must describe the tables as they were last sized. The remaining methods resolve file
 * paths against the working folder, lock that folder, and run handlers with their errors turned
 * into messages.
 */
#include "app/Unit1.h"

#include <cstring>

namespace tess {

namespace {
// Returns the control it was given, so a call can be chained with a property such as .Text or
// .Items, or handed straight to Titled. Visibility is not touched here, which lets BuildControls
// hide a control before or after placing it.
template <class C>
C& Place(C& c, const char* name, int left, int top, int width, int height, THost& host) {
  c.Name = name;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  // Only the address is kept, so the host must outlive the controls that were placed with it.
  c.Host = &host;
  return c;
}
// The overload is picked by control type: a button's caption is written directly, while a label's
// goes through SetCaption. Labels are placed with width and height 0 before that call.
void Titled(TButton& b, const char* text) { b.Caption = text; }
void Titled(TLabel& l, const char* text) { l.SetCaption(text); }
}  // namespace

TForm1::TForm1(THost& host, ParameterSet set)
    : SimulationParameters(ParametersOf(set)), Host(host), BuildSet(set),
      WorkingFolder(std::filesystem::current_path()) {
  BuildControls();
  Cap = CapacitiesOf(*this);
  SizeTables();
  SetElementStartValues();
  FormCreate();
}

TForm1::~TForm1() = default;

// Absolute names are returned unchanged. Relative ones are first mapped by FileLayout.Place and
// then joined to WorkingFolder, so the result moves whenever the working folder does.
std::filesystem::path TForm1::PathOf(const std::string& fileName) const {
  std::filesystem::path p(fileName);
  return p.is_absolute() ? p : WorkingFolder / FileLayout.Place(fileName);
}

// Makes the folder of the chosen file the base for later relative names: /data/run/nodes.txt turns
// WorkingFolder into /data/run. The name passes through PathOf first, so a relative choice is
// resolved against the old folder before that folder is replaced.
void TForm1::AdoptDialogFolder(const std::string& chosenFile) {
  std::filesystem::path p = PathOf(chosenFile);
  // A path without a folder part leaves WorkingFolder as it was instead of emptying it.
  if (p.has_parent_path()) WorkingFolder = p.parent_path();
}

// Returns a default FolderLock when LockWorkingFolder is off, so callers need no separate branch
// for that setting. Call it before a run writes its first file, because the error text raised here
// tells the user that nothing was written.
FolderLock TForm1::HoldWorkingFolder(const std::string& what) const {
  if (!LockWorkingFolder) return {};
  // An empty WorkingFolder stands for the process's current folder, and the lock needs a real path
  // to work on.
  const std::filesystem::path folder =
      WorkingFolder.empty() ? std::filesystem::current_path() : WorkingFolder;
  try {
    return FolderLock::Acquire(folder, "tessaran " + what);
  } catch (const EFolderInUse& e) {
    // The same exception type is thrown again with the holder's details carried over, so a caller
    // can still tell who has the folder; only the message grows.
    throw EFolderInUse(std::string(e.what()) + "; this run stopped and wrote nothing",
                       e.HolderPid, e.Holder);
  }
}

// Runs a handler and turns its failure into a false result, so true means that the handler
// returned normally. Exceptions not derived from std::exception are not caught and pass on to the
// caller.
bool TForm1::Invoke(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const EAbort&) {
    return false;  // a stop the person asked for is not an error
  } catch (const std::exception& e) {
    // Reached for exceptions other than EAbort, whose clause comes first and returns without
    // showing a message.
    ShowMessage(e.what());
    return false;
  }
}

// The recorded lines are dropped before the host is told, so the host finds an empty line list
// when FormRepainted is called.
void TForm1::Repaint() {
  Canvas.Lines.clear();
  Host.FormRepainted();
}

void TForm1::Button8Click() {}

// Controls with their captions, items, places and visibility. Positions are
// given where the model depends on them (the drawing-area frame, the rate
// chart, the progress bar); the window lays out the rest.
void TForm1::BuildControls() {
  THost& h = Host;
  // The four panels frame the drawing area. Inside them lie x from 8 to 1158 and y from 8 to 648,
  // which is 1150 by 640, the same rectangle TabbedNotebookInfoScreen is given below. Change the
  // panels and that notebook together.
  Place(PanelTop, "PanelTop", 0, 0, 1166, 8, h);
  Place(PanelLeft, "PanelLeft", 0, 8, 8, 640, h);
  Place(PanelBottom, "PanelBottom", 0, 648, 1166, 18, h).Caption = "Simulation Area";
  PanelBottom.CaptionLeft = true;
  Place(PanelRight, "PanelRight", 1158, 8, 8, 640, h);

  // Left edge of the tool column, just right of the 1166 wide frame. The second column starts at X
  // + 95, after a 90 wide control and a gap of 5, so a control spanning both columns is 95 + 90 =
  // 185 wide.
  const int X = 1168;
  Titled(Place(ButtonSaveFile, "ButtonSaveFile", X, 8, 90, 25, h), "Save File");
  Titled(Place(ButtonOpenFile, "ButtonOpenFile", X + 95, 8, 90, 25, h), "Open File");
  Titled(Place(ButtonAddItem, "ButtonAddItem", X, 40, 90, 25, h), "Add Item");
  Titled(Place(LabelAddItemNo, "LabelAddItemNo", X, 70, 0, 0, h), "Add Item No:");
  Place(EditItemNum, "EditItemNum", X + 95, 68, 90, 21, h).Text = "1";
  Titled(Place(LabelAddItemType, "LabelAddItemType", X, 96, 0, 0, h), "Add Item Type:");
  Place(ComboBoxItemType, "ComboBoxItemType", X + 95, 94, 90, 21, h).Items = {"Node", "GW"};
  ComboBoxItemType.SetItemIndex(0);
  Titled(Place(ButtonDeleteItem, "ButtonDeleteItem", X, 122, 90, 25, h), "Delete Item");
  Titled(Place(ButtonCreateEdge, "ButtonCreateEdge", X, 156, 90, 25, h), "Create Edge");
  Titled(Place(LabelFirstEdge, "LabelFirstEdge", X, 186, 0, 0, h), "1st Edge Node #");
  Place(EditFirstEdgeNode, "EditFirstEdgeNode", X + 95, 184, 90, 21, h).Text = "1";
  Titled(Place(LabelSecondEdge, "LabelSecondEdge", X, 212, 0, 0, h), "2nd Edge Node #");
  Place(EditSecondEdgeNode, "EditSecondEdgeNode", X + 95, 210, 90, 21, h).Text = "2";
  Titled(Place(LabelEdgeValue, "LabelEdgeValue", X, 238, 0, 0, h), "Edge Value");
  Place(EditEdgeValue, "EditEdgeValue", X + 95, 236, 60, 21, h).Text = "1";
  Titled(Place(LabelEdgeValueMbps, "LabelEdgeValueMbps", X + 160, 238, 0, 0, h), "Mbps");
  Titled(Place(LabelEdgeIsland, "LabelEdgeIsland", X, 264, 0, 0, h), "Edge Island");
  Place(ComboBoxEdgeIsland, "ComboBoxEdgeIsland", X + 95, 262, 90, 21, h).Items = {"1", "2", "3"};
  ComboBoxEdgeIsland.SetItemIndex(0);
  Titled(Place(ButtonDeleteEdge, "ButtonDeleteEdge", X, 290, 90, 25, h), "Delete Edge");
  Titled(Place(ButtonRefreshEdges, "ButtonRefreshEdges", X + 95, 290, 90, 25, h), "Refresh Edges");
  Titled(Place(Button2, "Button2", X, 320, 185, 25, h), "delete all nodes");
  Titled(Place(ButtonApplyDistBasedDRs, "ButtonApplyDistBasedDRs", X, 354, 185, 25, h),
          "ApplyDistBasedDRs");
  Titled(Place(ButtonFixMinDR, "ButtonFixMinDR", X, 384, 185, 25, h), "Fix Min DR");
  Place(ComboBoxFixRateSelection, "ComboBoxFixRateSelection", X, 412, 185, 21, h).Items = {
      "1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"};
  ComboBoxFixRateSelection.SetItemIndex(0);
  Place(ComboBoxMcastGroup, "ComboBoxMcastGroup", X, 444, 90, 21, h).Items = {
      "MGroup1", "MGroup2", "MGroup3", "MGroup4", "MGroup5", "MGroup6",
      "MGroup7", "MGroup8", "MGroup9", "MGroup10", "Unset the node"};
  // The index is -1 although the text equals the first item. Until a choice is made, code that
  // reads ItemIndex sees no selection while code that reads Text sees MGroup1.
  ComboBoxMcastGroup.ItemIndex = -1;
  ComboBoxMcastGroup.Text = "MGroup1";
  Place(EditNode2Mgroup, "EditNode2Mgroup", X + 95, 444, 90, 21, h).Text = "Node2Mgroup";
  Titled(Place(ButtonSetVideoMgroup, "ButtonSetVideoMgroup", X, 470, 185, 25, h), "SetVideoMgroup");
  Place(ComboBoxAlgorithmSet, "ComboBoxAlgorithmSet", X, 504, 185, 21, h).Items = {
      "Original Paper", "TIA Enh1", "TIA Enh2", "Enhanced TIA",
      "LCRT Enh1", "LCRT Enh2", "Enhanced LCRT", "AllEnhancements"};
  // The prompt set as Text is not one of the items, and index -1 tells this state apart from a
  // chosen algorithm set.
  ComboBoxAlgorithmSet.ItemIndex = -1;
  ComboBoxAlgorithmSet.Text = "Choose an alg.";
  Titled(Place(Label9, "Label9", X, 532, 0, 0, h), "Source Node #");
  Place(Edit1, "Edit1", X + 95, 530, 90, 21, h).Text = "12";
  Titled(Place(Label10, "Label10", X, 558, 0, 0, h), "Initial K value");
  Place(Edit2, "Edit2", X + 95, 556, 90, 21, h).Text = "1";
  Titled(Place(Button10, "Button10", X, 584, 185, 25, h), "Create Topology Sets");
  Titled(Place(Button9, "Button9", X, 614, 185, 25, h), "Run Simulation");

  // This block uses literal positions; its left edge 1168 equals X, so moving the tool column
  // means changing both.
  Titled(Place(ButtonScaleTopology, "ButtonScaleTopology", 1168, 660, 95, 25, h), "Scale Topology");
  Place(EditScaleTopology, "EditScaleTopology", 1268, 662, 40, 21, h).Text = "0,5";
  Titled(Place(LabelScaleTopology, "LabelScaleTopology", 1312, 664, 0, 0, h), "Scale ratio");
  Place(EditMoveTopology, "EditMoveTopology", 1168, 690, 40, 21, h).Text = "10";
  Titled(Place(ButtonMoveTopologyUp, "ButtonMoveTopologyUp", 1212, 688, 34, 25, h), "up");
  Titled(Place(ButtonMoveTopologyDown, "ButtonMoveTopologyDown", 1249, 688, 36, 25, h), "down");
  Titled(Place(ButtonMoveTopologyLeft, "ButtonMoveTopologyLeft", 1288, 688, 31, 25, h), "left");
  Titled(Place(ButtonMoveTopologyRight, "ButtonMoveTopologyRight", 1322, 688, 31, 25, h), "right");

  Place(ProgressBarSimulation, "ProgressBarSimulation", 472, 664, 593, 26, h);
  ProgressBarSimulation.Min = 0;
  ProgressBarSimulation.Max = 100;
  ProgressBarSimulation.Smooth = true;
  ProgressBarSimulation.Step = 1;
  Titled(Place(LabelSimulationProgress, "LabelSimulationProgress", 472, 694, 0, 0, h),
          "Progress Status:");
  Titled(Place(Label8, "Label8", 472, 712, 0, 0, h), "instantThrVal: ");
  Titled(Place(LabelNonGWNodeNum, "LabelNonGWNodeNum", 16, 670, 0, 0, h), "Non-GW Node Number: ");
  Titled(Place(LabelSimulationNo, "LabelSimulationNo", 16, 688, 0, 0, h), "Simulation Number:");
  Titled(Place(LabelTrialNum, "LabelTrialNum", 16, 706, 0, 0, h), "Trial Number:");

  // Hidden at start.
  for (TMemo* m : {&MemoNodeText, &MemoForLOG, &MemoForMatlabData}) m->Visible = false;
  Place(MemoNodeText, "MemoNodeText", 0, 0, 185, 89, h).Lines.Add("MemoNodeText");
  MemoNodeText.Visible = false;
  Place(MemoForLOG, "MemoForLOG", 0, 0, 185, 89, h).Lines.Add("MemoForLOG");
  MemoForLOG.Visible = false;
  Place(MemoForMatlabData, "MemoForMatlabData", 0, 0, 185, 89, h).Lines.Add("MemoForMatlabData");
  MemoForMatlabData.Visible = false;
  Titled(Place(Button1, "Button1", 0, 0, 75, 25, h), "Button1");
  Titled(Place(ButtonOpenInfo, "ButtonOpenInfo", 0, 0, 120, 25, h), "Open Info Screen");
  Place(TabbedNotebookInfoScreen, "TabbedNotebookInfoScreen", 8, 8, 1150, 640, h).Pages = {
      "Throughput Table", "Distance vs Capacity Chart", "Optimization History", "Brute Force"};
  Titled(Place(Button7, "Button7", 0, 0, 75, 25, h), "Trial Button");
  Titled(Place(Button8, "Button8", 0, 0, 75, 25, h), "TB2");
  Titled(Place(LabelIsland1, "LabelIsland1", 0, 0, 0, 0, h), "ISLAND 1");
  LabelIsland1.Color = clBlue;
  Titled(Place(LabelIsland2, "LabelIsland2", 0, 0, 0, 0, h), "ISLAND 2");
  LabelIsland2.Color = clMaroon;
  Titled(Place(LabelIsland3, "LabelIsland3", 0, 0, 0, 0, h), "ISLAND 3");
  LabelIsland3.Color = clYellow;
  for (TLabel* l : {&LabelIsland1, &LabelIsland2, &LabelIsland3}) {
    l->FontBold = true;
    l->Transparent = false;
  }
  Titled(Place(Button4, "Button4", 0, 0, 75, 25, h), "show islands");
  Titled(Place(Button5, "Button5", 0, 0, 75, 25, h), "islandNodesCheck");
  Titled(Place(ButtonConnectNode, "ButtonConnectNode", 0, 0, 75, 25, h), "Connect Rand Node");
  // Disabled as well as hidden further down, so making the button visible is not enough to let it
  // be used.
  ButtonConnectNode.Enabled = false;
  Place(ComboBoxConnectRandNodeOption, "ComboBoxConnectRandNodeOption", 0, 0, 90, 21, h).Items = {
      "System", "User"};
  ComboBoxConnectRandNodeOption.SetItemIndex(0);
  Titled(Place(LabelConnectRandNodeOption, "LabelConnectRandNodeOption", 0, 0, 0, 0, h),
          "According To");
  Place(ComboBoxEqualCaseMode, "ComboBoxEqualCaseMode", 0, 0, 90, 21, h).Items = {
      "Random", "BalanceIslandThr.s"};
  ComboBoxEqualCaseMode.SetItemIndex(0);
  Titled(Place(LabelEqualCaseMode, "LabelEqualCaseMode", 0, 0, 0, 0, h), "Equal Case Mode");
  Titled(Place(LabelRandomNodeIsland1, "LabelRandomNodeIsland1", 0, 0, 0, 0, h),
          "LabelRandomNodeIsland1");
  Titled(Place(LabelRandomNodeIsland2, "LabelRandomNodeIsland2", 0, 0, 0, 0, h),
          "LabelRandomNodeIsland2");
  Titled(Place(LabelRandomNodeIsland3, "LabelRandomNodeIsland3", 0, 0, 0, 0, h),
          "LabelRandomNodeIsland3");
  Titled(Place(ButtonRandomizeEdges, "ButtonRandomizeEdges", 0, 0, 75, 25, h), "Randomize Edges");
  Titled(Place(ButtonCreateRandomNode, "ButtonCreateRandomNode", 0, 0, 75, 25, h),
          "Create Random Node");
  Titled(Place(ButtonShowNeighbors, "ButtonShowNeighbors", 0, 0, 75, 25, h), "showNeighbors");
  Titled(Place(Button6, "Button6", 0, 0, 75, 25, h), "Button6");
  Titled(Place(ButtonOptimizeThroughput, "ButtonOptimizeThroughput", 0, 0, 75, 25, h), "OptimizeThr");
  Titled(Place(ButtonOptimizeThroughput2, "ButtonOptimizeThroughput2", 0, 0, 75, 25, h),
          "OptimizeThr2");
  Titled(Place(ButtonOptimizeThroughput3, "ButtonOptimizeThroughput3", 0, 0, 75, 25, h),
          "OptimizeThr3");
  Titled(Place(ButtonOptimizeThroughputV2, "ButtonOptimizeThroughputV2", 0, 0, 75, 25, h),
          "OptimizeThrV2");
  Titled(Place(ButtonOptimizeThroughput2V2, "ButtonOptimizeThroughput2V2", 0, 0, 75, 25, h),
          "OptimizeThr2V2");
  Titled(Place(ButtonOptimizeThroughput3V2, "ButtonOptimizeThroughput3V2", 0, 0, 75, 25, h),
          "OptimizeThr3V2");
  Place(ComboBoxOptimizationNumber, "ComboBoxOptimizationNumber", 0, 0, 60, 21, h).Items = {
      "5", "10", "100", "200", "300", "500", "700", "1000", "1"};
  // As with the multicast box, the text 5 is shown while no item counts as selected.
  ComboBoxOptimizationNumber.ItemIndex = -1;
  ComboBoxOptimizationNumber.Text = "5";
  Titled(Place(Button3, "Button3", 0, 0, 75, 25, h), "Button3");
  Place(Shape1, "Shape1", 0, 0, 17, 17, h).Shape = TShapeType::stCircle;
  Place(Shape2, "Shape2", 0, 0, 65, 65, h);
  // The controls are gathered through their common base so that one loop can hide them. A control
  // added to this hidden group must also be listed here, or it keeps its default visibility.
  for (TControl* c : std::initializer_list<TControl*>{
           &Button1, &ButtonOpenInfo, &TabbedNotebookInfoScreen, &Button7, &Button8,
           &LabelIsland1, &LabelIsland2, &LabelIsland3, &Button4, &Button5, &ButtonConnectNode,
           &ComboBoxConnectRandNodeOption, &LabelConnectRandNodeOption, &ComboBoxEqualCaseMode,
           &LabelEqualCaseMode, &LabelRandomNodeIsland1, &LabelRandomNodeIsland2,
           &LabelRandomNodeIsland3, &ButtonRandomizeEdges, &ButtonCreateRandomNode,
           &ButtonShowNeighbors, &Button6, &ButtonOptimizeThroughput, &ButtonOptimizeThroughput2,
           &ButtonOptimizeThroughput3, &ButtonOptimizeThroughputV2, &ButtonOptimizeThroughput2V2,
           &ButtonOptimizeThroughput3V2, &ComboBoxOptimizationNumber, &Button3, &Shape1, &Shape2})
    c->Visible = false;

  // Page "Throughput Table".
  Titled(Place(Label1, "Label1", 10, 10, 0, 0, h), "EdgeRates");
  Titled(Place(Label3, "Label3", 200, 10, 0, 0, h), "Avg. Throughput of islands");
  Titled(Place(Label2, "Label2", 150, 28, 0, 0, h), "Before Addition");
  Titled(Place(Label4, "Label4", 330, 28, 0, 0, h), "After Addition");
  Titled(Place(Label5, "Label5", 560, 10, 0, 0, h), "Overall Avg. Throughput");
  Place(StringGridThroughputTable, "StringGridThroughputTable", 10, 46, 900, 560, h);
  StringGridThroughputTable.SetColCount(14);
  StringGridThroughputTable.SetRowCount(28);

  // Page "Distance vs Capacity Chart".
  Place(Panel1, "Panel1", 10, 10, 913, 401, h).Color = clGradientActiveCaption;
  Place(Shape11Mbps, "Shape11Mbps", 104, 98, 283, 220, h).Brush.Color = clNavy;
  Place(Shape5_5Mbps, "Shape5_5Mbps", 386, 208, 68, 110, h).Brush.Color = clGreen;
  Place(Shape2Mbps, "Shape2Mbps", 453, 278, 19, 40, h).Brush.Color = clAqua;
  Place(Shape1Mbps, "Shape1Mbps", 471, 296, 113, 22, h).Brush.Color = clFuchsia;
  for (TShape* s : {&Shape11Mbps, &Shape5_5Mbps, &Shape2Mbps, &Shape1Mbps}) s->PenVisible = false;
  Titled(Place(Label11Mbps, "Label11Mbps", 107, 80, 0, 0, h), "11Mbps");
  Titled(Place(Label5_5Mbps, "Label5_5Mbps", 393, 192, 0, 0, h), "5,5Mbps");
  Titled(Place(Label2Mbps, "Label2Mbps", 455, 256, 0, 0, h), "2Mbps");
  Titled(Place(Label1Mbps, "Label1Mbps", 479, 280, 0, 0, h), "1Mbps");
  Titled(Place(LabelOrigin, "LabelOrigin", 96, 320, 0, 0, h), "0");
  Titled(Place(LabelBorder11_5_5, "LabelBorder11_5_5", 376, 320, 0, 0, h), "283");
  Titled(Place(LabelBorder5_5_2, "LabelBorder5_5_2", 443, 320, 0, 0, h), "351");
  Titled(Place(LabelBorder2_1, "LabelBorder2_1", 461, 320, 0, 0, h), "370");
  LabelBorder2_1.FontColor = clGreen;
  Titled(Place(LabelBorderMax, "LabelBorderMax", 574, 320, 0, 0, h), "483");
  Titled(Place(LabelBorderTitle11_5_5, "LabelBorderTitle11_5_5", 560, 340, 0, 0, h),
          "11-5,5Mbps Border");
  Titled(Place(LabelBorderTitle5_5_2, "LabelBorderTitle5_5_2", 560, 360, 0, 0, h),
          "5,5-2Mbps Border");
  Titled(Place(LabelBorderTitle2_1, "LabelBorderTitle2_1", 560, 380, 0, 0, h), "2-1Mbps Border");
  Place(EditBorder11_5_5, "EditBorder11_5_5", 680, 338, 41, 21, h).Text = "283";
  Place(EditBorder5_5_2, "EditBorder5_5_2", 680, 358, 41, 21, h).Text = "351";
  Place(EditBorder2_1, "EditBorder2_1", 680, 378, 41, 21, h).Text = "370";
  struct UD { TUpDown* ud; const char* name; TEdit* edit; int pos; int top; };
  // Each row ties an up-down to its edit, and the position must equal the number in that edit's
  // text. The borders 283 and 351 are also repeated in StartTables, so a new start value has to be
  // changed there too.
  for (const UD& u : {UD{&UpDownBorder11_5_5, "UpDownBorder11_5_5", &EditBorder11_5_5, 283, 338},
                      UD{&UpDownBorder5_5_2, "UpDownBorder5_5_2", &EditBorder5_5_2, 351, 358},
                      UD{&UpDownBorder2_1, "UpDownBorder2_1", &EditBorder2_1, 370, 378}}) {
    Place(*u.ud, u.name, 721, u.top, 16, 21, h);
    u.ud->Min = 0;
    u.ud->Max = 1000;
    u.ud->Position = u.pos;
    u.ud->Wrap = false;
    u.ud->Associate = u.edit;
  }
  Titled(Place(LabelDistVsCapChartScale, "LabelDistVsCapChartScale", 816, 368, 0, 0, h),
          "Scale : 1/2");
  LabelDistVsCapChartScale.FontBold = true;

  // Page "Optimization History".
  Titled(Place(Label6, "Label6", 60, 10, 0, 0, h), "Avg. Throughput of islands");
  Titled(Place(Label7, "Label7", 460, 10, 0, 0, h), "Overall Avg. Thr.");
  Titled(Place(LabelOptimizationProgressStatus, "LabelOptimizationProgressStatus", 10, 580, 0, 0, h),
          "Optimization ProgressStatus");
  // Both history grids get the same shape: six columns, matching the six widths here and the six
  // headers written by StartTables, with row 0 taken by those headers.
  for (TStringGrid* g : {&StringGridOptimizationDB, &StringGridOptimizationDBTemp}) {
    g->SetColCount(6);
    g->SetRowCount(2);
    g->ColWidths = {46, 130, 130, 130, 130, 103};
  }
  Place(StringGridOptimizationDB, "StringGridOptimizationDB", 10, 30, 600, 260, h);
  Place(StringGridOptimizationDBTemp, "StringGridOptimizationDBTemp", 10, 300, 600, 260, h);
  Place(MemoOptimisationDataForMatlab, "MemoOptimisationDataForMatlab", 620, 30, 300, 400, h);
  Titled(Place(ButtonSaveOptimizationDatFile, "ButtonSaveOptimizationDatFile", 620, 440, 200, 25, h),
          "SaveOptimizationDatFile");
  Place(ProgressBarOptimization, "ProgressBarOptimization", 10, 560, 600, 16, h);

  // Page "Brute Force".
  for (TStringGrid* g : {&StringGridCombinationTableTemp, &StringGridPermutationTable,
                         &StringGridCombinationTable, &StringGridBruteForceTable}) {
    // With no fixed rows or columns, row 0 and column 0 of these grids are ordinary cells rather
    // than headings.
    g->FixedRows = 0;
    g->FixedCols = 0;
  }
  Place(StringGridCombinationTableTemp, "StringGridCombinationTableTemp", 10, 10, 280, 200, h);
  Place(StringGridPermutationTable, "StringGridPermutationTable", 300, 10, 280, 200, h);
  Place(StringGridCombinationTable, "StringGridCombinationTable", 10, 220, 280, 300, h);
  Place(StringGridBruteForceTable, "StringGridBruteForceTable", 300, 220, 620, 300, h);
  Titled(Place(ButtonCreateCombinationPermutationTables, "ButtonCreateCombinationPermutationTables",
                600, 10, 260, 25, h),
          "CreateCombinationPermutationTables");
  Place(ProgressBarBruteForce, "ProgressBarBruteForce", 10, 530, 600, 16, h);
  Titled(Place(LabelProgressBarStatus, "LabelProgressBarStatus", 620, 530, 0, 0, h),
          "Progress Bar Status");
  Titled(Place(LabelBruteForceResultingLine, "LabelBruteForceResultingLine", 10, 560, 0, 0, h),
          "BF Resulting Line:");
  Titled(Place(LabelBruteForceResultingLineNum, "LabelBruteForceResultingLineNum", 200, 560, 0, 0, h),
          "ResultingLineNum");
  Titled(Place(LabelBruteForceResultingOverallThroughput,
                "LabelBruteForceResultingOverallThroughput", 10, 580, 0, 0, h),
          "BF Resulting Overall Throughput:");
  Titled(Place(LabelBruteForceResultingThr, "LabelBruteForceResultingThr", 200, 580, 0, 0, h),
          "Resulting Thr");

  // The filter text consists of caption and pattern pairs separated by bars, so a further file
  // type has to be added as two fields.
  OpenDialogNodeText = {"Open Node Locations File", "Text Files|*.txt|All Files|*.*", "txt", "", ""};
  SaveDialogNodeText = {"Save Node Locations File", "Text Files|*.txt|All Files|*.*", "txt", "", ""};
  SaveDialogOptimizationDatFile = {"Save .dat file of Optimization Data", "Dat Files|*.dat|All Files|*.*",
                                   "txt", "OptimizationData.dat", ""};
  TimerOptimization.Enabled = false;
  TimerOptimization.Interval = 1;
}

// Element values given when the form object is built, in member order.
void TForm1::SetElementStartValues() {
  // This method relies on SizeTables having run: it fills rows over their present length and does
  // not create them.
  for (auto& e : EdgeInformation) e = TEdgeInformation{};
  // Assigning a default record would also replace the member row and lose its size. The row is
  // therefore moved out, zeroed and moved back after the rest of the record has been reset.
  for (auto& isl : IslandInformation) {
    Row<int> members = std::move(isl.IslandMembers);  // sized by SizeTables
    isl = TIslandInformation{};
    std::fill(members.begin(), members.end(), 0);
    isl.IslandMembers = std::move(members);
  }
  for (auto& p : RandomNodeIslandPairs) p = TIslandConnectionPair{};
  // Node records are reset field by field because they own rows and buffers sized by SizeTables;
  // assigning a fresh record would discard those sizes. List slots are filled with -1 and the
  // matching counts set to 0, and the two must stay in step.
  for (auto& rec : NodeInformation) {
    std::fill(std::begin(rec.NeighborList), std::end(rec.NeighborList), -1);
    rec.NumOfNeighbors = 0;
    rec.NodeType = -1;
    std::fill(std::begin(rec.IsMemberOfMulticastGroup), std::end(rec.IsMemberOfMulticastGroup), false);
    rec.TotalTransmissionTime = 0;
    rec.VideoBuffer.Reset();
    rec.NumOfElementsAtVideoBuffer = rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.DataBuffer.Reset();
    rec.NumOfElementsAtDataBuffer = rec.NumOfAvaliableElementsAtDataBuffer = 0;
    std::fill(std::begin(rec.VideoPacketReceptionTime), std::end(rec.VideoPacketReceptionTime), -1);
    rec.IsDataSourceOn = false;
    rec.DataDestination = -1;
  }
  for (auto& p : SelectedPairs) p = TSelectedPair{};
  // One record for each pair of area and node, walked here as a flat range. Children and uncovered
  // children are kept separately for each rate group, each list with its own count.
  for (auto& rec : RouteTree) {
      std::fill(std::begin(rec.ParentNode), std::end(rec.ParentNode), -1);
      rec.NumOfParentNodes = 0;
      rec.HopCount = -1;
      for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
        std::fill(std::begin(rec.Childs[r]), std::end(rec.Childs[r]), -1);
        std::fill(std::begin(rec.UncoveredChilds[r]), std::end(rec.UncoveredChilds[r]), -1);
        rec.NumOfChilds[r] = rec.NumOfUncoveredChilds[r] = 0;
      }
    }
  for (auto& rec : MulticastTree)
      for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
        rec.IsForwarder[r] = false;
        std::fill(std::begin(rec.Receivers[r]), std::end(rec.Receivers[r]), -1);
        rec.NumOfReceivers[r] = 0;
      }
  for (auto& t : ActiveTransmissions) t = TActiveTransmission{};
  std::fill(std::begin(TimeValuesToBeJumped), std::end(TimeValuesToBeJumped), 0);
  std::fill(std::begin(ListOfNodesWhichHasDataToSendAndAvailableToTransmit),
            std::end(ListOfNodesWhichHasDataToSendAndAvailableToTransmit), 0);
  std::fill(std::begin(VideoReceiverList), std::end(VideoReceiverList), 0);
}

// Clears the routing results and the gateway list, but not the records of RouteTree and
// MulticastTree, which get their start values in SetElementStartValues. Since GWList and NumOfGWs
// are emptied too, gateways have to be registered again after a call.
void TForm1::ResetRoutingStartState() {
  std::fill(IsInAccessArea.begin(), IsInAccessArea.end(), false);
  std::fill(std::begin(AccessAreaOfNode), std::end(AccessAreaOfNode), -1);
  // The fills below write as many entries as Cap says, without looking at the real row lengths.
  // Cap must therefore match the last SizeTables call; a larger Cap would make them write past the
  // rows.
  for (int a = 0; a < Cap.areas; ++a) {
    std::fill_n(AccessAreaGWs[a], Cap.gateways, -1);
    NumOfAccessAreaGWs[a] = 0;
    for (int l = 0; l < Cap.levels; ++l) {
      std::fill_n(LevelMembers[a][l], Cap.levelMembers, -1);
      NumOfLevelMembers[a][l] = 0;
    }
    MaxNodeLevelNumber[a] = 0;
  }
  std::fill(AccessAreaNodeSet.begin(), AccessAreaNodeSet.end(), false);
  // The same start value is given in SizeTables, so both places must change together.
  std::fill(std::begin(NodeIdleRatio), std::end(NodeIdleRatio), 11.0f);
  UGW = -1;
  UGWHopCount = 0;
  NumOfAvailableGWs = 0;
  NumOfUncoveredReceivers = 0;
  std::fill(std::begin(GWList), std::end(GWList), -1);
  NumOfGWs = 0;
  std::fill(std::begin(IsCovered), std::end(IsCovered), false);
  std::fill(std::begin(NumOfAccessAreas), std::end(NumOfAccessAreas), 0);
}

// Packet numbers start at 1 and the first generation time is 0. Only counters are reset; the
// entries of ActiveTransmissions stay, and a count of 0 marks them as not in use.
void TForm1::ResetEngineCounters() {
  NumOfActiveTransmissions = 0;
  NextDataPacketID = 1;
  NextDataGenerationTime = 0;
}

// Goes back to the parameter set chosen at construction, so values set later through SetParameters
// are lost. During construction the capacities already match and only StartTables runs. On that
// path the node and edge records are not refilled here; just the lists, counts and other state
// handled by StartTables are.
void TForm1::FormCreate() {
  // 1. The parameter block, and the tables sized for it.
  static_cast<SimulationParameters&>(*this) = ParametersOf(BuildSet);
  if (!(Cap == CapacitiesOf(*this))) {
    Cap = CapacitiesOf(*this);
    SizeTables();
    SetElementStartValues();
  }
  StartTables();
}

// Takes the cheapest of three paths: equal capacities need a plain copy, changed buffer capacities
// a resize of the buffers, and anything else a full rebuild, which demands an empty network. The
// cast assigns only the parameter base of the form and leaves its other members alone.
void TForm1::SetParameters(const SimulationParameters& block) {
  const Capacities cap = CapacitiesOf(block);
  if (cap == Cap) {
    static_cast<SimulationParameters&>(*this) = block;
    return;
  }
  Capacities tables = cap;
  // The current buffer capacities are put into a copy of the new ones, so if the copy then equals
  // Cap, nothing but the buffers differs. Going from a video buffer of 50 to 80 with all else
  // equal takes the branch below; changing the node count as well does not.
  tables.videoBuffer = Cap.videoBuffer;
  tables.dataBuffer = Cap.dataBuffer;
  if (tables == Cap) {
    // Only the buffers' capacities: the form's buffers are empty between runs.
    static_cast<SimulationParameters&>(*this) = block;
    // Cap is replaced before the loop because the new buffer sizes are read from it. The node
    // count is the same in the old and new values, so the loop covers the existing records
    // exactly.
    Cap = cap;
    for (int n = 0; n < Cap.nodes; ++n) {
      NodeInformation[n].VideoBuffer.Resize(Cap.videoBuffer);
      NodeInformation[n].DataBuffer.Resize(Cap.dataBuffer);
    }
    return;
  }
  // Tested before anything is assigned, so a refused block leaves parameters, capacities and
  // tables as they were. Both counts must be 0, since the rebuild below discards nodes and edges.
  if (NumOfActiveNodes != 0 || NumOfActiveEdges != 0)
    throw Exception("The capacities of the model change only while the network is empty");
  static_cast<SimulationParameters&>(*this) = block;
  // From here the order is fixed: SizeTables reads Cap, SetElementStartValues fills the rows it
  // made, and StartTables sets the lists and counts on top.
  Cap = cap;
  SizeTables();
  SetElementStartValues();
  StartTables();
}

// Gives the tables their lengths from Cap and fills them with start values, so treat their former
// content as lost. Records holding rows of their own need two steps: first the outer table, then
// the rows inside each record.
void TForm1::SizeTables() {
  // A negative node count is treated as 0, which also keeps the conversion to size_t below from
  // producing a huge length.
  const int nodes = std::max(Cap.nodes, 0);
  NodeLocations.Assign(nodes + 1);
  // Cleared before resizing because resize alone would keep the existing elements; this way each
  // one is built anew. The labels below follow the same pattern.
  NodeShapes.clear();
  NodeShapes.resize(static_cast<size_t>(nodes) + 1);
  NodeLabels.clear();
  NodeLabels.resize(static_cast<size_t>(nodes) + 1);
  ActiveNodeList.Assign(nodes, -1);
  GWList.Assign(Cap.gateways, -1);
  EdgeInformation.Assign(Cap.edges + 100);
  EdgeLabels.clear();
  // One entry more than Cap.edges, because StartTables numbers the free edge slots from 1 to
  // Cap.edges and an index equal to the highest number must still fit.
  EdgeLabels.resize(static_cast<size_t>(std::max(Cap.edges, 0)) + 1);
  ActiveEdgeList.Assign(Cap.edges, -1);
  FreeEdgeSlots.Assign(Cap.edges, 0);
  // One flat table with a place for each neighbour slot of each node: 150 nodes with 20 neighbours
  // would give 3000 entries.
  EdgePositions.Assign(nodes * Cap.neighbors, -1);

  RouteTree.Assign(Cap.areas, nodes);
  IsInAccessArea.Assign(Cap.areas, nodes, false);
  AccessAreaNodeSet.Assign(Cap.areas, nodes, false);
  AccessAreaGWs.Assign(Cap.areas, Cap.gateways, -1);
  NumOfAccessAreaGWs.Assign(Cap.areas, 0);
  LevelMembers.Assign(Cap.areas, Cap.levels, Cap.levelMembers, -1);
  NumOfLevelMembers.Assign(Cap.areas, Cap.levels, 0);
  MaxNodeLevelNumber.Assign(Cap.areas, 0);
  AccessAreaColors.Assign(Cap.areas, clNavy);
  IsCovered.Assign(nodes, false);
  AccessAreaOfNode.Assign(nodes, -1);
  NodeIdleRatio.Assign(nodes, 11.0f);
  AvailableGWs.Assign(Cap.gateways, 0);
  UncoveredReceivers.Assign(nodes, 0);
  MulticastTree.Assign(NUM_MULTICAST_GROUPS, nodes);
  NumOfNodesToCover.Assign(Cap.levels, 0);
  IsAvailable.Assign(nodes + 1, true);
  UnservedNodes.Assign(nodes, 0);
  // Number of 64-bit words needed for one bit per node, rounded up: 64 nodes need 1 word, 65 need
  // 2, and 0 need none. It has to be set before the two tables below that use it as their row
  // length.
  NodeWords = (nodes + 63) / 64;
  AreaNodesUsed.Assign(Cap.areas, NodeWords);
  // The node count is passed rather than the word count because the last word may be partly used:
  // with 70 nodes the second word covers only 6.
  for (int a = 0; a < Cap.areas; ++a) MarkAllNodes(AreaNodesUsed[a], nodes);
  LevelMembersUsed.Assign(Cap.areas, Cap.levels, Cap.levelMembers);
  DutiesUsed.Assign(NUM_MULTICAST_GROUPS, NodeWords);
  for (int g = 0; g < NUM_MULTICAST_GROUPS; ++g) MarkAllNodes(DutiesUsed[g], nodes);
  // The inner rows can be sized only after RouteTree.Assign has created the records. Two areas of
  // ten nodes mean twenty records, each with a parent row and two child rows per rate group, so
  // memory grows with the product of these capacities.
  for (TRouteTreeRecord& rec : RouteTree) {
    rec.ParentNode.Assign(Cap.parents, -1);
    for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
      rec.Childs[r].Assign(Cap.childs, -1);
      rec.UncoveredChilds[r].Assign(Cap.childs, -1);
    }
  }
  for (TMulticastTreeRecord& rec : MulticastTree)
    for (int r = 0; r < NUM_RATE_GROUPS; ++r) rec.Receivers[r].Assign(Cap.receivers, -1);

  // New records come first, then their rows and buffers; SetParameters repeats only the two buffer
  // calls when nothing else has changed.
  NodeInformation.Assign(nodes);
  for (TNodeInformation& rec : NodeInformation) {
    rec.NeighborList.Assign(Cap.neighbors, -1);
    rec.VideoPacketReceptionTime.Assign(Cap.receptionTimes, -1);
    rec.VideoBuffer.Resize(Cap.videoBuffer);
    rec.DataBuffer.Resize(Cap.dataBuffer);
  }
  ActiveTransmissions.Assign(Cap.transmissions);
  TimeValuesToBeJumped.Assign(Cap.timeValues, 0);
  ListOfNodesWhichHasDataToSendAndAvailableToTransmit.Assign(Cap.candidates, 0);
  VideoReceiverList.Assign(nodes, 0);

  // Each island has room for all nodes, since one island may come to contain the whole network.
  for (TIslandInformation& isl : IslandInformation) isl.IslandMembers.Assign(nodes, 0);
  CroppableNodes.Assign(3, nodes, 0);
  IsVisited.Assign(nodes + 1, false);
  IsPairedNode.Assign(nodes, false);

  NonGWNodeNumOfTopology.Assign(Cap.topologies, 0);
  // These rows are one entry longer than NonGWNodeNumOfTopology, so a loop running over both must
  // stop at Cap.topologies.
  for (Row<float>* avg : {&AvgDelayOfTopology, &AvgJitterOfTopology, &AvgThroughputOfTopology,
                          &AvgCoverageOfTopology, &AvgDeliveryRatioOfTopology})
    avg->Assign(Cap.topologies + 1, 0.0f);
}

// The start values FormCreate gives the tables and the state around them.
void TForm1::StartTables() {

  // 2. Topology and editor state.
  AddItemPending = false;
  // Expects tables already sized for Cap and controls already built; it assigns entries but
  // creates no rows.
  DeleteItemPending = false;
  MaxNodeNumShown = 150;
  NumOfActiveNodes = 0;
  DraggedNode = -1;
  NodeAlreadyExisting = false;
  FirstEdgeNodeFound = SecondEdgeNodeFound = false;
  NumOfActiveEdges = 0;
  // Every slot is free at the start, so this count must equal the number of entries written to
  // FreeEdgeSlots below.
  NumOfFreeEdgeSlots = Cap.edges;
  for (int i = 0; i < Cap.nodes; ++i) ActiveNodeList[i] = -1;
  std::fill(std::begin(IsVisited), std::end(IsVisited), false);
  // Active entries become -1, while free slots are numbered from 1: with Cap.edges at 3,
  // FreeEdgeSlots holds 1, 2, 3. Slot 0 is not in the list.
  for (int i = 0; i < Cap.edges; ++i) {
    ActiveEdgeList[i] = -1;
    FreeEdgeSlots[i] = i + 1;
  }
  // Island numbers start at 1, so entry 0 is not set here. The first three colours are those
  // BuildControls gives to the ISLAND 1 to ISLAND 3 labels and have to stay equal to them.
  IslandColors[1] = clBlue;
  IslandColors[2] = clMaroon;
  IslandColors[3] = clYellow;
  IslandColors[4] = clGreen;
  IslandColors[5] = clBlack;
  BorderUpDownChanging = false;
  std::fill(std::begin(GWList), std::end(GWList), -1);
  NumOfGWs = 0;
  RandomNode = -1;

  // 3. Header row and row numbers of the throughput table.
  static const char* kThroughputHeader[14] = {"No",      "NN-I1",   "NN-I2",   "NN-I3",  "island1",
                                              "island2", "island3", "island1", "island2", "island3",
                                              "No Add",  "Add I1",  "Add I2",  "Add I3"};
  // Row 0 takes the headings and rows 1 to 27 their numbers in column 0, which fills the 14
  // columns and 28 rows set in BuildControls. Changing the size there means changing these bounds.
  for (int c = 0; c < 14; ++c) StringGridThroughputTable.SetCell(c, 0, kThroughputHeader[c]);
  for (int r = 1; r <= 27; ++r) StringGridThroughputTable.SetCell(0, r, IntToStr(r));

  // 4. Link rates of the island tools.
  IslandLinkRates[0] = 1;
  IslandLinkRates[1] = 12;
  IslandLinkRates[2] = 54;
  IslandLinkRates[3] = -1;

  // 5. Rate borders, applied as if typed.
  UpDownBorder11_5_5.Position = 283;
  EditBorder11_5_5.Text = "283";
  // Turns a distance into a chart position by adding the left edge of the first bar: 283 + 104 - 1
  // = 386, the left edge BuildControls gives the 5,5 Mbps bar. The text is set first because the
  // number is read back from it.
  MoveBorder11_5_5(StrToInt(EditBorder11_5_5.Text) + Shape11Mbps.Left - 1);
  LabelBorder11_5_5.SetCaption(EditBorder11_5_5.Text);
  UpDownBorder5_5_2.Position = 351;
  EditBorder5_5_2.Text = "351";
  // The same conversion for the second border, 351 + 104 - 1 = 454. It also counts from
  // Shape11Mbps, because distances are measured from the chart's origin and not from the
  // neighbouring bar.
  MoveBorder5_5_2(StrToInt(EditBorder5_5_2.Text) + Shape11Mbps.Left - 1);
  LabelBorder5_5_2.SetCaption(EditBorder5_5_2.Text);

  // 6. Optimization history headers.
  static const char* kHistoryHeader[6] = {"Opt.No", "island1", "island2",
                                          "island3", "overall", "Opt.Time(x10msec)"};
  for (int c = 0; c < 6; ++c) {
    StringGridOptimizationDB.SetCell(c, 0, kHistoryHeader[c]);
    StringGridOptimizationDBTemp.SetCell(c, 0, kHistoryHeader[c]);
  }

  // 7. Pair stack of the combination builder.
  NumOfSelectedPairs = 0;

  // 8. Routing state.
  ResetRoutingStartState();

  // 9. Engine state.
  ResetEngineCounters();
  // The durations fall as the index rises, so a higher index stands for a faster rate. Code using
  // this table has to keep the same slowest-first order.
  TransmissionDurationOfRate[0] = 13206;
  TransmissionDurationOfRate[1] = 6926;
  TransmissionDurationOfRate[2] = 2930;
  TransmissionDurationOfRate[3] = 1788;

  // 10. Counters, area colours, merged area.
  NumOfNonGWNodes = 0;
  // Areas beyond the twentieth take the colour of the last ones.
  static const TColor kAreaColors[MAX_ACCESS_AREAS] = {
      clRed,  clBlue,   clGreen,  clGray,    clFuchsia, clNavy,   clAqua,
      clBlack, clMaroon, clMoneyGreen, clOlive, clPurple, clSilver, clSkyBlue,
      clYellow, clGray, clNavy, clNavy, clNavy, clNavy};
  // For area index 25 the lookup uses entry 19. Colours already repeat from index 15 on, so a
  // colour alone does not identify an area. If MAX_ACCESS_AREAS grows without new entries in the
  // list, the added ones are zero-initialised.
  for (int a = 0; a < Cap.areas; ++a)
    AccessAreaColors[a] = kAreaColors[std::min(a, MAX_ACCESS_AREAS - 1)];
  MergedAccessAreaIndex = -1;
}

}  // namespace tess
