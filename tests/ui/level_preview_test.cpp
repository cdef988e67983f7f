// The level preview from the editor's side: the View menu and F5, one window that is raised
// when open, what it keeps for the session, the keyboard, and nothing left behind by closing.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/editor_fixture.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"

namespace {

// Deletes what closing left for the event loop to delete.
void DeleteClosed()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

} // namespace

TEST(LevelPreview, TheViewMenuStandsBetweenEditAndHelpWithLevelPreviewOnF5)
{
  Editor editor;
  QStringList titles;
  for (const QAction* action : editor.window->menuBar()->actions())
    titles << action->text();
  EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Help"}));
  const auto* view = editor.window->findChild<QMenu*>("MView");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->actions().size(), 4); // then a separator, Play-test, Set emulator
  const QAction* preview = view->actions().first();
  EXPECT_EQ(preview->objectName(), "SMPreview");
  EXPECT_EQ(preview->text(), "&Level preview");
  EXPECT_EQ(preview->shortcut(), QKeySequence(Qt::Key_F5));
}

TEST(LevelPreview, F5OpensOneNonModalWindowAndRaisesItWhenOpen)
{
  Editor editor;
  Main& window = *editor.window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const QSize editor_size = window.size();
  EXPECT_EQ(window.Preview(), nullptr);

  QTest::keyClick(&window, Qt::Key_F5);
  LevelPreview* preview = window.Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  EXPECT_TRUE(preview->isWindow());
  EXPECT_EQ(preview->windowModality(), Qt::NonModal);
  EXPECT_EQ(preview->windowTitle(), "Level preview");
  EXPECT_EQ(preview->accessibleName(), "Level preview");
  EXPECT_NE(preview->minimumSize(), preview->maximumSize()); // resizable
  EXPECT_EQ(window.size(), editor_size);

  // Sized for the start view at 2x (the picture's own test checks its 640 x 448).
  EXPECT_EQ(preview->View().Zoom(), 2);
  // The toolbar may make the window wider than the picture (the Windows style's wider
  // buttons do), never narrower or taller.
  EXPECT_EQ(preview->centralWidget()->height(), preview->View().sizeHint().height());
  EXPECT_GE(preview->centralWidget()->width(), preview->View().sizeHint().width());
  // Nothing loaded: a sentence instead of a picture, no message box.
  EXPECT_FALSE(preview->Message().isEmpty());
  EXPECT_TRUE(editor.messages.empty());

  window.findChild<QAction*>("SMPreview")->trigger();
  EXPECT_EQ(window.Preview(), preview);
  EXPECT_EQ(LevelPreview::LiveCount(), 1);
}

TEST(LevelPreview, ControlsHaveAccessibleNames)
{
  Editor editor;
  editor.window->SMPreview_Click();
  const LevelPreview& preview = *editor.window->Preview();
  for (const char* name : {"LevelView", "PreviewMessage", "PreviewActs", "PreviewAct",
                           "PreviewPixel", "PreviewUsage", "PreviewToolBar"}) {
    const auto* widget = preview.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
  }
  for (const char* name : {"PreviewForeground", "PreviewBackground", "PreviewBoth", "PreviewZoomIn",
                           "PreviewZoomOut"}) {
    const auto* action = preview.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_FALSE(action->text().isEmpty()) << name;
    EXPECT_FALSE(action->shortcut().isEmpty()) << name;
  }
}

TEST(LevelPreview, EscapeClosesItAndItsSizePlaceAndZoomComeBackForTheSession)
{
  Editor editor;
  Main& window = *editor.window;
  window.show();
  window.SMPreview_Click();
  LevelPreview* preview = window.Preview();
  ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
  preview->SetZoom(3);
  preview->setGeometry(QRect(QPoint(40, 50), QSize(500, 400)));
  const QRect geometry = preview->geometry();
  QTest::keyClick(&preview->View(), Qt::Key_Escape);
  DeleteClosed();
  EXPECT_EQ(window.Preview(), nullptr);
  EXPECT_EQ(LevelPreview::LiveCount(), 0);

  window.SMPreview_Click();
  preview = window.Preview();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  EXPECT_EQ(preview->View().Zoom(), 3);
  EXPECT_EQ(preview->geometry(), geometry);
  preview->close();
  DeleteClosed();
}

TEST(LevelPreview, CtrlPlusAndMinusZoomInWholeStepsFromOneToFour)
{
  Editor editor;
  editor.window->SMPreview_Click();
  LevelPreview& preview = *editor.window->Preview();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
  struct Step
  {
    QKeySequence keys;
    int zoom;
  };
  for (const Step& step : {Step{QKeySequence("Ctrl++"), 3}, Step{QKeySequence("Ctrl+="), 4},
                           Step{QKeySequence("Ctrl++"), 4}, Step{QKeySequence("Ctrl+-"), 3},
                           Step{QKeySequence("Ctrl+-"), 2}, Step{QKeySequence("Ctrl+-"), 1},
                           Step{QKeySequence("Ctrl+-"), 1}}) {
    SCOPED_TRACE(step.keys.toString().toStdString());
    QTest::keySequence(&preview.View(), step.keys);
    EXPECT_EQ(preview.View().Zoom(), step.zoom);
    EXPECT_EQ(editor.window->PreviewSettings().zoom, step.zoom);
  }
  preview.close();
  DeleteClosed();
}

TEST(LevelPreview, OpeningAndClosingFiftyTimesLeavesNothingBehind)
{
  Editor editor;
  editor.window->show();
  for (int k = 0; k < 50; ++k) {
    editor.window->SMPreview_Click();
    ASSERT_NE(editor.window->Preview(), nullptr);
    editor.window->Preview()->close();
    DeleteClosed();
  }
  EXPECT_EQ(editor.window->Preview(), nullptr);
  EXPECT_EQ(LevelPreview::LiveCount(), 0);
  EXPECT_TRUE(editor.window->findChildren<LevelPreview*>().isEmpty());
}
