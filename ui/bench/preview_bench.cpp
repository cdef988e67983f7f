// The level preview on the largest act of each family of level formats (synthetic images of
// 16384 x 2048 pixels), in a 1920 x 1080 window at 4x, on Qt's offscreen platform:
//   BM_OpenPreview/F         View > Level preview (F5) until the start view is painted whole:
//                            making the window, reading the image, decoding the act, drawing
//                            and painting what shows (timed to the end of that paint)
//   BM_RenderFloor/F         LoadRom, reading the image, decoding that act's streams and
//                            writing the PNG of its start view: the floor the opening is
//                            compared with
//   BM_StoreAndRepaint       one stored color and the preview's repaint that shows it
//   BM_DrawImageFloor        a plain QPainter::drawImage of an image the size of the viewport,
//                            one to one: the floor the repaint is compared with
// (or on images of your own: --image FILE --entry K, repeated, with --labels DIR); and, after
// the runs, 200 scroll steps across the whole act at 4x, each a repaint and the idle time after
// it (the worst and the median frame); the memory the open preview takes above the editor's,
// after scrolling across the whole act at 1x; and the process's memory after opening and
// closing the preview 50 times.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "bench/ratio_reporter.h"
#include "bench/render_floor.h"
#include "model/palette_store.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/temp_dir.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"
#include "ui/main_window.h"
#include "ui/picker_scroll_bar.h"

namespace {

const QSize WINDOW_SIZE(1920, 1080);

struct Family
{
  std::string name;
  int game = 0;                // a synthetic image of this game, or
  std::filesystem::path image; // an image of your own
  int entry = 5;
};
// The synthetic images of the largest act, unless images are named on the command line.
std::vector<Family> FAMILIES = {
    {"sonic1", 1, {}, 5}, {"sonic2", 3, {}, 5}, {"prototype", 4, {}, 5}, {"sonic3k", 6, {}, 25}};
// The folder of the label files of the images named on the command line.
std::filesystem::path g_labels;

// The editor with every family's image at hand and its label files; the preview opens at
// 1920 x 1080 and 4x (what it remembers from a first opening).
struct Setup
{
  Setup()
  {
    PaletteStore tables;
    InitTables(tables);
    for (std::size_t g = 1; g < GAME_ROWS; ++g)
      WriteTextFile(dir / tables.Games[g].LabelFile, LabelFileText(tables.Games[g].EntryCount));
    if (!g_labels.empty())
      for (const std::filesystem::directory_entry& file :
           std::filesystem::directory_iterator(g_labels))
        if (file.path().extension() == ".DAT")
          std::filesystem::copy_file(file.path(), dir / file.path().filename(),
                                     std::filesystem::copy_options::overwrite_existing);
    for (const Family& family : FAMILIES) {
      std::filesystem::path rom = family.image;
      if (rom.empty()) {
        SyntheticLevelOptions options;
        options.Largest = true;
        const std::vector<std::uint8_t> bytes = SyntheticLevelImage(family.game, options);
        rom = dir / (family.name + ".bin");
        std::FILE* file = std::fopen(rom.string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
      }
      RenderFloor floor;
      floor.rom = rom;
      floor.labels = dir.Path();
      floor.entry = family.entry;
      PrepareFloor(floor);
      floors.push_back(floor);
    }
    window = std::make_unique<Main>(store, dir.Path());
    window->show();
    Load(0);
    window->SMPreview_Click();
    LevelPreview* preview = window->Preview();
    preview->setGeometry(QRect(QPoint(0, 0), WINDOW_SIZE));
    preview->SetZoom(4);
    if (!QTest::qWaitForWindowExposed(preview))
      std::fprintf(stderr, "the preview did not show\n");
    Close();
  }

  // The family's image loaded into the editor, its entry selected.
  void Load(std::size_t family)
  {
    const std::filesystem::path rom = floors[family].rom;
    window->SetRomChooser([rom] { return std::optional<std::string>(rom.string()); });
    window->SMLoad_Click();
    window->PaletteCombo().setCurrentIndex(FAMILIES[family].entry - 1);
  }

  // Opens the preview and returns once its start view is painted whole, with the time that
  // took in `seconds`: from F5 to the end of that paint (the view goes on drawing the regions
  // around it in idle time, after the picture is on screen).
  LevelPreview& Open(double* seconds = nullptr)
  {
    QElapsedTimer clock;
    clock.start();
    window->SMPreview_Click();
    LevelPreview& preview = *window->Preview();
    LevelView& view = preview.View();
    double shown = -1;
    const QMetaObject::Connection painted = QObject::connect(&view, &LevelView::Painted, [&] {
      if (shown < 0 && view.PaintComplete())
        shown = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    });
    while (shown < 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(painted);
    if (seconds != nullptr)
      *seconds = shown;
    return preview;
  }

  void Close()
  {
    window->Preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  TempDir dir;
  std::vector<RenderFloor> floors;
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

void BM_OpenPreview(benchmark::State& state, std::size_t family)
{
  Setup& setup = Shared();
  setup.Load(family);
  std::size_t regions = 0;
  for (auto _ : state) {
    double seconds = 0;
    LevelPreview& preview = setup.Open(&seconds);
    state.SetIterationTime(seconds);
    regions += preview.View().RegionsDrawn();
    setup.Close();
  }
  state.counters["regions"] =
      benchmark::Counter(static_cast<double>(regions), benchmark::Counter::kAvgIterations);
}

void BM_RenderFloor(benchmark::State& state, std::size_t family)
{
  Setup& setup = Shared();
  for (auto _ : state)
    if (!RunFloor(setup.floors[family], setup.dir / "floor.png"))
      state.SkipWithError("the floor failed");
}

void BM_StoreAndRepaint(benchmark::State& state)
{
  Setup& setup = Shared();
  setup.Load(1);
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
  setup.Load(1);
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

// The heap's bytes in use in KiB (glibc), whatever the system was given back: unlike the
// resident memory, it does not hide what one preview takes in what an earlier one left free.
long HeapKiB()
{
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#else
  return 0;
#endif
}

// The CPU time of the whole process (every thread: the painter scales on several) in ms.
double ProcessCpuMs()
{
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Scroll
{
  double worst_ms = 0; // real time
  double median_ms = 0;
  double worst_cpu_ms = 0; // CPU time of the process
  double median_cpu_ms = 0;
  double worst_idle_ms = 0;
  long peak_resident_kib = 0;
  long peak_heap_kib = 0;
};

// 200 steps from the act's top left to its bottom right, each a repaint (a frame) and then the
// events waiting, idle drawing among them (timed apart).
Scroll ScrollAcross(LevelView& view)
{
  constexpr int STEPS = 200;
  QScrollBar& across = *view.horizontalScrollBar();
  QScrollBar& down = *view.verticalScrollBar();
  std::vector<double> frames;
  std::vector<double> cpu;
  Scroll result;
  for (int step = 0; step < STEPS; ++step) {
    across.setValue(across.maximum() * step / (STEPS - 1));
    down.setValue(down.maximum() * step / (STEPS - 1));
    QElapsedTimer clock;
    clock.start();
    const double cpu_before = ProcessCpuMs();
    view.viewport()->repaint();
    frames.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    cpu.push_back(ProcessCpuMs() - cpu_before);
    clock.restart();
    QCoreApplication::processEvents();
    result.worst_idle_ms =
        std::max(result.worst_idle_ms, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    result.peak_resident_kib = std::max(result.peak_resident_kib, ResidentKiB());
    result.peak_heap_kib = std::max(result.peak_heap_kib, HeapKiB());
  }
  std::sort(frames.begin(), frames.end());
  std::sort(cpu.begin(), cpu.end());
  result.worst_ms = frames.back();
  result.median_ms = frames[frames.size() / 2];
  result.worst_cpu_ms = cpu.back();
  result.median_cpu_ms = cpu[cpu.size() / 2];
  return result;
}

void ReportScrollingAndMemory()
{
  Setup& setup = Shared();
  std::printf("\nScrolling across the whole act in 200 steps, 1920 x 1080, frames (repaints) "
              "worst / median in real time and in the process's CPU time, the longest idle "
              "slice between them; target: no frame over 16 ms:\n");
  for (std::size_t family = 0; family < FAMILIES.size(); ++family) {
    setup.Load(family);
    LevelPreview& preview = setup.Open();
    const Scroll scroll = ScrollAcross(preview.View());
    std::printf("  %-10s at 4x: real %6.2f / %5.2f ms, CPU %6.2f / %5.2f ms, idle %5.2f ms; "
                "regions drawn %zu\n",
                FAMILIES[family].name.c_str(), scroll.worst_ms, scroll.median_ms,
                scroll.worst_cpu_ms, scroll.median_cpu_ms, scroll.worst_idle_ms,
                preview.View().RegionsDrawn());
    setup.Close();
  }

  std::printf("\nMemory the open preview takes above the editor's (the image loaded), at its "
              "highest while scrolling across the whole act at 1x; target 32 MiB or less:\n");
  for (std::size_t family = 0; family < FAMILIES.size(); ++family) {
    setup.Load(family);
    const long resident = ResidentKiB();
    const long heap = HeapKiB();
    LevelPreview& preview = setup.Open();
    preview.SetZoom(1);
    const Scroll scroll = ScrollAcross(preview.View());
    std::printf("  %-10s heap %+6ld KiB, resident %+6ld KiB\n", FAMILIES[family].name.c_str(),
                scroll.peak_heap_kib - heap, scroll.peak_resident_kib - resident);
    preview.SetZoom(4);
    setup.Close();
  }

  setup.Load(1);
  setup.Open();
  setup.Close();
  const long after_one = ResidentKiB();
  const long heap_after_one = HeapKiB();
  for (int k = 0; k < 50; ++k) {
    setup.Open();
    setup.Close();
  }
  const long after_fifty = ResidentKiB();
  std::printf("\nMemory (resident): after one opening and closing %ld KiB, after 50 more %ld KiB "
              "(%+ld KiB; the heap in use %+ld KiB); previews alive: %d\n",
              after_one, after_fifty, after_fifty - after_one, HeapKiB() - heap_after_one,
              LevelPreview::LiveCount());
}

} // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // --image FILE --entry K, as many times as wanted, and --labels DIR for their label files:
  // those images instead of the synthetic ones.
  std::vector<Family> own;
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--image" && k + 1 < argc) {
      own.push_back({std::filesystem::path(argv[k + 1]).stem().string(), 0, argv[k + 1], 5});
      ++k;
    } else if (arg == "--entry" && k + 1 < argc && !own.empty()) {
      own.back().entry = std::stoi(argv[++k]);
      own.back().name += "-" + std::to_string(own.back().entry);
    } else if (arg == "--labels" && k + 1 < argc) {
      g_labels = argv[++k];
    } else {
      rest.push_back(argv[k]);
    }
  }
  if (!own.empty())
    FAMILIES = own;
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
    return 1;
  for (std::size_t family = 0; family < FAMILIES.size(); ++family) {
    const std::string& name = FAMILIES[family].name;
    benchmark::RegisterBenchmark(("BM_OpenPreview/" + name).c_str(), BM_OpenPreview, family)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_RenderFloor/" + name).c_str(), BM_RenderFloor, family)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("BM_StoreAndRepaint", BM_StoreAndRepaint)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DrawImageFloor", BM_DrawImageFloor)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios, real time (CPU time):\n");
  reporter.Ratio("store + repaint at 4x / drawImage of the viewport", {"BM_StoreAndRepaint"},
                 {"BM_DrawImageFloor"});
  std::printf("F5 to the painted start view / (LoadRom + read + decode + PNG of 320x224); "
              "target 2 or less, and under 50 ms (the real time: an opening's CPU time "
              "counts its closing too):\n");
  for (const Family& family : FAMILIES)
    reporter.Ratio(family.name.c_str(), {"BM_OpenPreview/" + family.name},
                   {"BM_RenderFloor/" + family.name});
  ReportScrollingAndMemory();
  g_setup.reset();
  benchmark::Shutdown();
  return 0;
}
