// Test entry point: one Qt application on the offscreen platform for the whole run, and
// for every test a fresh, empty user-defaults store under a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "platform/UserDefaults.h"

namespace {

class FreshConfigPerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
    UserDefaults::resetStandard();
  }
  void OnTestEnd(const testing::TestInfo &) override {
    UserDefaults::resetStandard();
    dir_.reset();
  }
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char **argv) {
  // Set here rather than by CTest so a test binary run by hand behaves the same; child
  // processes (the CLI under test) inherit them.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QMK_SOURCE_DIR")) qputenv("QMK_SOURCE_DIR", QMK_SOURCE_DIR);
  if (qEnvironmentVariableIsEmpty("QMK_BINARY_DIR")) qputenv("QMK_BINARY_DIR", QMK_BINARY_DIR);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  testing::UnitTest::GetInstance()->listeners().Append(new FreshConfigPerTest);
  return RUN_ALL_TESTS();
}
