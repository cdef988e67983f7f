// The level preview on the largest act there is (16384 x 2048 pixels, a synthetic Sonic 2
// image), in a 1920 x 1080 window at 4x, on Qt's offscreen platform:
//   BM_OpenPreview           View > Level preview until its first paint is done: reading the
//                            image, drawing the act, composing, recoloring and painting
//   BM_StoreAndRepaint       one stored color and the preview's repaint that shows it
//   BM_DrawImageFloor        a plain QPainter::drawImage of an image the size of the viewport,
//                            one to one: the floor the repaint is compared with
// and, after the runs, the process's memory after opening and closing the preview 50 times.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "bench/ratio_reporter.h"
#include "model/palette_store.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/temp_dir.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"
#include "ui/main_window.h"
#include "ui/picker_scroll_bar.h"

namespace {

constexpr int GAME = 3;  // Sonic 2: 128 x 128 chunks, the widest layout
constexpr int ENTRY = 5; // Emerald Hill Zone, act 1 first
const QSize WINDOW_SIZE(1920, 1080);

// The editor loaded with the image, the largest act's entry selected, and a preview that
// opens at 1920 x 1080 and 4x (what it remembers from a first opening).
struct Setup
{
  Setup()
  {
    const std::vector<std::uint8_t> bytes = SyntheticLevelImage(GAME, {1, true, true});
    rom = dir / "largest.bin";
    std::FILE* file = std::fopen(rom.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    PaletteStore tables;
    InitTables(tables);
    WriteTextFile(dir / tables.Games[GAME].LabelFile, LabelFileText(tables.Games[GAME].EntryCount));
    window = std::make_unique<Main>(store, dir.Path());
    window->SetRomChooser([this] { return std::optional<std::string>(rom.string()); });
    window->show();
    window->SMLoad_Click();
    window->PaletteCombo().setCurrentIndex(ENTRY - 1);
    window->SMPreview_Click();
    LevelPreview* preview = window->Preview();
    preview->setGeometry(QRect(QPoint(0, 0), WINDOW_SIZE));
    preview->SetZoom(4);
    if (!QTest::qWaitForWindowExposed(preview))
      std::fprintf(stderr, "the preview did not show\n");
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the preview and returns once its first paint is done.
  LevelPreview& Open()
  {
    window->SMPreview_Click();
    LevelPreview& preview = *window->Preview();
    if (!QTest::qWaitForWindowExposed(&preview))
      std::fprintf(stderr, "the preview did not show\n");
    preview.View().viewport()->repaint();
    return preview;
  }

  void Close()
  {
    window->Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TempDir dir;
  std::filesystem::path rom;
  PaletteStore store;
  std::unique_ptr<Main> window;
};

// Made on first use, and gone before the application is.
std::unique_ptr<Setup> g_setup;

Setup& Shared()
{
  if (!g_setup)
    g_setup = std::make_unique<Setup>();
  return *g_setup;
}

void BM_OpenPreview(benchmark::State& state)
{
  Setup& setup = Shared();
  for (auto _ : state) {
    setup.Open();
    state.PauseTiming();
    setup.Close();
    state.ResumeTiming();
  }
}

void BM_StoreAndRepaint(benchmark::State& state)
{
  Setup& setup = Shared();
  LevelPreview& preview = setup.Open();
  QWidget& viewport = *preview.View().viewport();
  QScrollBar& red = *setup.window->Picker().channels[0].bar;
  int level = 0;
  const int paints_before = preview.View().PaintCount();
  for (auto _ : state) {
    SetScrollValue(red, level = (level + 1) % 8);
    setup.window->PAL2_MouseDown(3, 1); // stores the picker's color
    viewport.repaint();
  }
  state.counters["paints_per_run"] = benchmark::Counter(preview.View().PaintCount() - paints_before,
                                                        benchmark::Counter::kAvgIterations);
  state.counters["viewport_w"] = viewport.width();
  state.counters["viewport_h"] = viewport.height();
  state.counters["draws"] = preview.DrawCount();
  setup.Close();
}

void BM_DrawImageFloor(benchmark::State& state)
{
  Setup& setup = Shared();
  LevelPreview& preview = setup.Open();
  const QSize size = preview.View().viewport()->size();
  setup.Close();
  // The backing store's format, and an image of the same area, drawn one to one.
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  QImage source(size, QImage::Format_RGB32);
  source.fill(0xFF336699u);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(QPoint(0, 0), source);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StoreAndRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DrawImageFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The resident memory of this process in KiB, where the system says (Linux); 0 elsewhere.
long ResidentKiB()
{
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

void ReportMemory()
{
  Setup& setup = Shared();
  setup.Open();
  setup.Close();
  const long after_one = ResidentKiB();
  for (int k = 0; k < 50; ++k) {
    setup.Open();
    setup.Close();
  }
  const long after_fifty = ResidentKiB();
  std::printf("\nMemory (resident): after one opening and closing %ld KiB, after 50 more %ld KiB "
              "(%+ld KiB); previews alive: %d\n",
              after_one, after_fifty, after_fifty - after_one, LevelPreview::LiveCount());
}

} // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios, real time (CPU time):\n");
  reporter.Ratio("store + repaint at 4x / drawImage of the viewport", {"BM_StoreAndRepaint"},
                 {"BM_DrawImageFloor"});
  reporter.Ratio("opening on the largest act / drawImage of the viewport", {"BM_OpenPreview"},
                 {"BM_DrawImageFloor"});
  ReportMemory();
  g_setup.reset();
  benchmark::Shutdown();
  return 0;
}
