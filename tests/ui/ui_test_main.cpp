// GoogleTest with one QApplication for the whole run, on Qt's offscreen platform unless the
// environment names another. Nothing here waits for a person: modal dialogs are answered by
// the tests' own drivers.

#include <cstdlib>
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[])
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Closing the editor window in a test must not end the event loops of later tests.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
