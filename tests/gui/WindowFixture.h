// A main window on the offscreen platform with its own working folder, its
// message boxes recorded and its file dialogs answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/FormView.h"
#include "gui/MapState.h"
#include "gui/MainWindow.h"
#include "support/TestForm.h"

namespace tess::gui::test {

// Types `text` into a line edit, as a user would, after clearing it.
inline void Type(QWidget* edit, const QString& text) {
  auto* e = qobject_cast<QLineEdit*>(edit);
  ASSERT_NE(e, nullptr);
  e->clear();
  QTest::keyClicks(e, text);
}

// Drives a shown MainWindow without a modal box ever blocking the test. SetUp routes the host's
// message, save-question and file-dialog hooks to lambdas that record each call and take the reply
// from a queue. A test fills choices, saveAnswers or answers before the action that asks, then
// checks messages, saveQuestions or dialogs. Each reply is used once, front first; with an empty
// queue the reply is Ok, Discard or a cancelled dialog.
struct DialogCall {
  bool save;
  std::string title;
  QString filter;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<MainWindow>(ParameterSet::A);
    w->Form().WorkingFolder = folder.path();
    w->Host().MessageHook = [this](const std::string& text, bool duringRun) {
      messages.push_back(text);
      duringRunFlags.push_back(duringRun);
      MessageChoice c = MessageChoice::Ok;
      if (!choices.empty()) {
        c = choices.front();
        choices.pop_front();
      }
      return c;
    };
    // "Save the changes first?": each question takes the next scripted
    // answer, Discard when none is left.
    w->Host().SaveHook = [this](const std::string& text) {
      saveQuestions.push_back(text);
      SaveChoice c = SaveChoice::Discard;
      if (!saveAnswers.empty()) {
        c = saveAnswers.front();
        saveAnswers.pop_front();
      }
      return c;
    };
    w->Host().DialogHook = [this](bool save, const std::string& title, const QString& filter,
                                  std::string& name) {
      dialogs.push_back({save, title, filter});
      if (answers.empty()) return false;
      std::optional<std::string> a = answers.front();
      answers.pop_front();
      if (!a) return false;
      name = *a;
      return true;
    };
    w->resize(1600, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }

  TForm1& F() { return w->Form(); }
  template <class T>
  T* W(const TControl& c) {
    return qobject_cast<T*>(w->WidgetOf(c));
  }
  void Click(const TButton& b) {
    auto* button = W<QPushButton>(b);
    ASSERT_NE(button, nullptr) << b.Name;
    ASSERT_TRUE(button->isEnabled()) << b.Name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A click on the drawing area at form coordinates.
  void ClickArea(int x, int y) {
    QTest::mouseClick(w->View(), Qt::LeftButton, {}, w->View()->ToWidget(QPoint(x, y)));
  }
  void AddNodeWithMouse(int x, int y) {
    Click(F().ButtonAddItem);
    ClickArea(x, y);
  }
  // The map shows exactly the network: a line per edge, painted between the
  // painted symbols of its two nodes, and every symbol where the model keeps
  // its node.
  void ExpectMapShowsNetwork() {
    std::string why;
    EXPECT_TRUE(MapShowsNetwork(F(), &why)) << why;
    ASSERT_EQ(w->View()->LineCount(), F().NumOfActiveEdges);
    for (int i = 0; i < F().NumOfActiveEdges; ++i) {
      const TEdgeInformation& e = F().EdgeInformation[F().ActiveEdgeList[i]];
      EXPECT_EQ(w->View()->Line(i),
                QLine(w->View()->SymbolCentre(e.FirstNodeNum), w->View()->SymbolCentre(e.SecondNodeNum)))
          << "edge " << e.FirstNodeNum << "-" << e.SecondNodeNum;
    }
  }
  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }

  // Declared before w: members are destroyed in reverse order, so the window goes before the
  // folder it works in.
  tess::test::TempFolder folder;
  std::unique_ptr<MainWindow> w;
  std::vector<std::string> messages;
  std::vector<bool> duringRunFlags;
  std::deque<MessageChoice> choices;
  std::vector<std::string> saveQuestions;
  std::deque<SaveChoice> saveAnswers;
  std::deque<std::optional<std::string>> answers;
  std::vector<DialogCall> dialogs;
};

}  // namespace tess::gui::test
