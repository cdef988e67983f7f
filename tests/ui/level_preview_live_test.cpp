// The level preview on synthetic level images: it follows the palette list, every color change
// recolors its pixels without a new decode, it and the swatches point at each other, and an
// entry that cannot be drawn shows a sentence saying why.

#include <functional>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include "level/level_picture.h"
#include "model/color_codec.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/sprite_images.h"
#include "tests/support/temp_dir.h"
#include "ui/level_preview.h"
#include "ui/level_view.h"
#include "ui/main_window.h"
#include "ui/palette_clipboard.h"
#include "ui/picker_scroll_bar.h"
#include "ui/swatch.h"

namespace {

// A synthetic level image of one game with label files for all six, loaded into the editor.
struct LevelEditor
{
  explicit LevelEditor(int game = 1, const SyntheticLevelOptions& options = {})
      : LevelEditor(SyntheticLevelImage(game, options))
  {}

  // An image of one's own (one of the six games, by its header).
  explicit LevelEditor(std::vector<std::uint8_t> image)
  {
    rom = dir / "level.bin";
    bytes = std::move(image);
    WriteBytes(bytes);
    PaletteStore tables;
    InitTables(tables);
    for (std::size_t g = 1; g < GAME_ROWS; ++g)
      WriteTextFile(dir / tables.Games[g].LabelFile, LabelFileText(tables.Games[g].EntryCount));
    window = std::make_unique<Main>(store, dir.Path());
    window->SetMessenger([this](QMessageBox::Icon, std::string_view title, std::string_view body) {
      messages.push_back(std::string(title) + "|" + std::string(body));
    });
    window->SetGamePrompt([](std::string_view, std::string_view, std::string_view) {
      ADD_FAILURE() << "the game was asked for";
      return std::string();
    });
    Load();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void WriteBytes(const std::vector<std::uint8_t>& data) const
  {
    std::FILE* file = std::fopen(rom.string().c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
  }

  void Load()
  {
    window->SetRomChooser([this] { return std::optional<std::string>(rom.string()); });
    window->SMLoad_Click();
  }

  void Choose(int entry) { window->PaletteCombo().setCurrentIndex(entry - 1); }

  LevelPreview& Open()
  {
    window->SMPreview_Click();
    LevelPreview* preview = window->Preview();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
    return *preview;
  }

  void SetPicker(PaletteColor levels) const
  {
    SetScrollValue(*window->Picker().channels[0].bar, levels.Red);
    SetScrollValue(*window->Picker().channels[1].bar, levels.Green);
    SetScrollValue(*window->Picker().channels[2].bar, levels.Blue);
  }

  PaletteColor PickerLevels() const
  {
    const auto level = [this](int k) {
      return static_cast<std::uint8_t>(
          window->Picker().channels[static_cast<std::size_t>(k)].bar->value());
    };
    return {level(0), level(1), level(2)};
  }

  TempDir dir;
  std::filesystem::path rom;
  std::vector<std::uint8_t> bytes;
  PaletteStore store;
  std::unique_ptr<Main> window;
  std::vector<std::string> messages;
};

// A pixel in the viewport whose value passes `wanted`, scanning the visible part row by row.
std::optional<QPoint> VisiblePixel(const LevelView& view,
                                   const std::function<bool(std::uint8_t)>& wanted)
{
  const QRect room = view.viewport()->rect();
  const QPoint first = view.TopLeftPixel();
  for (int y = first.y(); y < static_cast<int>(view.ViewHeight()); ++y)
    for (int x = first.x(); x < static_cast<int>(view.ViewWidth()); ++x) {
      const QPoint pixel(x, y);
      if (!room.contains(view.ViewportPointOf(pixel)))
        break;
      if (const auto value = view.ValueAt(pixel); value && wanted(*value))
        return pixel;
    }
  return std::nullopt;
}

QRgb ShownAt(const LevelView& view, QPoint pixel)
{
  return view.viewport()->grab().toImage().pixel(view.ViewportPointOf(pixel));
}

QRgb Argb(PaletteColor levels)
{
  return 0xFF000000u | (32u * levels.Red) << 16 | (32u * levels.Green) << 8 | 32u * levels.Blue;
}

// A visible pixel painted by the selected entry: its screen line, color and swatch row.
struct ZonePixel
{
  QPoint pixel;
  int line;
  int color;
  int row;
};

ZonePixel FindZonePixel(const LevelPreview& preview)
{
  const EntryView& act = *preview.Act();
  const std::optional<QPoint> pixel = VisiblePixel(preview.View(), [&act](std::uint8_t value) {
    return value >= 16 && value < 64 && value % 16 != 0 && act.Lines[value / 16].Entry != 4;
  });
  EXPECT_TRUE(pixel.has_value());
  const std::uint8_t value = *preview.View().ValueAt(pixel.value_or(QPoint()));
  const int line = value / 16 + 1;
  return {pixel.value_or(QPoint()), line, value % 16,
          act.Lines[static_cast<std::size_t>(line - 1)].Line};
}

PaletteColor Other(PaletteColor levels)
{
  return {static_cast<std::uint8_t>((levels.Red + 3) % 8),
          static_cast<std::uint8_t>((levels.Green + 5) % 8),
          static_cast<std::uint8_t>((levels.Blue + 2) % 8)};
}

} // namespace

TEST(LevelPreviewLive, OpensOnTheStartViewAtTwiceTheSizeFollowingTheList)
{
  LevelEditor editor;
  editor.Choose(5); // Green Hill's palette: three acts
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  EXPECT_EQ(preview.Act()->Name, "Green Hill Zone act 1");
  EXPECT_TRUE(preview.ChooserShown());
  EXPECT_EQ(preview.ActChooser().count(), 3);
  EXPECT_EQ(preview.ActChooser().itemText(2), "Green Hill Zone act 3");
  EXPECT_EQ(preview.ActText(), QString("Green Hill Zone act 1, zoom 2") + QChar(0x00D7));
  // The whole start view at 2x; a toolbar wider than it (the Windows style's) shows more of
  // the level to its right.
  EXPECT_EQ(preview.View().viewport()->height(), 448);
  EXPECT_GE(preview.View().viewport()->width(), 640);

  const LevelView& view = preview.View();
  // The corner of the start view that the level's tables give.
  const SceneResult opened = OpenView(editor.bytes, editor.store, *preview.Act());
  ASSERT_NE(opened.Scene, nullptr);
  const LevelScene& scene = *opened.Scene;
  EXPECT_EQ(view.TopLeftPixel(),
            QPoint(static_cast<int>(scene.StartX()), static_cast<int>(scene.StartY())));
  // The scroll bars reach the whole act.
  EXPECT_EQ(view.horizontalScrollBar()->maximum() + view.viewport()->width(),
            static_cast<int>(scene.Width()) * 2);
  EXPECT_EQ(view.verticalScrollBar()->maximum() + view.viewport()->height(),
            static_cast<int>(scene.Height()) * 2);

  // Another act from the chooser, another entry from the list.
  preview.ActChooser().setCurrentIndex(1);
  EXPECT_EQ(preview.Act()->Name, "Green Hill Zone act 2");
  EXPECT_EQ(preview.ActText(), QString("Green Hill Zone act 2, zoom 2") + QChar(0x00D7));
  editor.Choose(7);
  EXPECT_EQ(preview.Act()->Name, "Marble Zone act 1");
  // A character entry: the first zone, its line 1 from the character's entry.
  editor.Choose(4);
  ASSERT_NE(preview.Act(), nullptr);
  EXPECT_EQ(preview.Act()->Name, "Green Hill Zone act 1");
  EXPECT_EQ(preview.Act()->Lines[0].Entry, 4);
  EXPECT_FALSE(preview.ChooserShown());
  EXPECT_TRUE(editor.messages.empty());
}

TEST(LevelPreviewLive, EveryColorChangeRecolorsItsPixelsWithoutANewDecode)
{
  LevelEditor editor;
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  const ZonePixel target = FindZonePixel(preview);
  const int draws = preview.DrawCount();
  const PaletteColor original = *SelectedCell(editor.store, target.row, target.color);
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(original));
  CopyPaletteText(editor.store, *QGuiApplication::clipboard());

  // A store by click.
  const PaletteColor clicked = Other(original);
  editor.SetPicker(clicked);
  Swatch& swatch = editor.window->SwatchAt(target.row, target.color);
  QTest::mouseClick(&swatch, Qt::LeftButton);
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(clicked));

  // A store by key.
  const PaletteColor keyed = Other(clicked);
  editor.SetPicker(keyed);
  swatch.setFocus();
  QTest::keyClick(&swatch, Qt::Key_Space);
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(keyed));

  // A paste brings the copied palette back; a save changes no color.
  editor.window->SMPaste_Click();
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(original));
  editor.window->SMSave_Click();
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(original));
  EXPECT_EQ(preview.DrawCount(), draws);

  // A load reads the image again: the colors it holds now, drawn afresh.
  PaletteColor* cell = SelectedCell(editor.store, target.row, target.color);
  *cell = clicked; // not saved: the load brings the saved color back
  editor.Load();
  editor.Choose(5); // a load selects the first entry, which the preview draws too if it can
  EXPECT_EQ(ShownAt(preview.View(), target.pixel), Argb(original));
  const int first_entry = ViewsOfEntry(editor.store, 1, nullptr).empty() ? 0 : 1;
  EXPECT_EQ(preview.DrawCount(), draws + first_entry + 1);
  EXPECT_TRUE(editor.messages.empty());
}

TEST(LevelPreviewLive, AClickOnAPixelPicksItsColorAndHoverNamesItAndMarksItsSwatch)
{
  LevelEditor editor;
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  const ZonePixel target = FindZonePixel(preview);
  const PaletteColor levels = *SelectedCell(editor.store, target.row, target.color);
  const QPoint at = preview.View().ViewportPointOf(target.pixel);

  QWidget& port = *preview.View().viewport();
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port.mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&port, &move);
  const QString text = preview.PixelText();
  EXPECT_TRUE(text.contains(QString("line %1, color %2").arg(target.line).arg(target.color)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(
      QString("red %1, green %2, blue %3").arg(levels.Red).arg(levels.Green).arg(levels.Blue)))
      << text.toStdString();
  EXPECT_TRUE(editor.window->SwatchAt(target.row, target.color).Marked());
  int marked = 0;
  for (int row = 1; row <= 4; ++row)
    for (int i = 0; i < 16; ++i)
      marked += editor.window->SwatchAt(row, i).Marked() ? 1 : 0;
  EXPECT_EQ(marked, 1);

  QTest::mouseClick(preview.View().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(editor.PickerLevels(), levels);
  // The next left click on a swatch stores it, as after a right click on the swatch.
  editor.window->PAL1_MouseDown(9, 1);
  EXPECT_EQ(*SelectedCell(editor.store, 1, 9), levels);

  preview.close();
  EXPECT_FALSE(editor.window->SwatchAt(target.row, target.color).Marked());
}

TEST(LevelPreviewLive, PointingAtASwatchMarksItsPixelsAndCountsThem)
{
  LevelEditor editor;
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  const ZonePixel target = FindZonePixel(preview);
  const SceneResult opened = OpenView(editor.bytes, editor.store, *preview.Act());
  ASSERT_NE(opened.Scene, nullptr);
  const CellUsage usage = opened.Scene->CountUsage().at(0);
  const auto cell = static_cast<std::size_t>((target.line - 1) * 16 + target.color);

  struct Case
  {
    const char* how;
    std::function<void(Swatch&)> point;
    std::function<void(Swatch&)> leave;
  };
  const Case cases[] = {
      {"hover",
       [](Swatch& swatch) {
         QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(swatch.mapToGlobal(QPoint(4, 4))));
         QCoreApplication::sendEvent(&swatch, &enter);
       },
       [](Swatch& swatch) {
         QEvent leave(QEvent::Leave);
         QCoreApplication::sendEvent(&swatch, &leave);
       }},
      {"focus",
       [&editor](Swatch& swatch) {
         // The editor's window takes the activation back from the preview.
         editor.window->activateWindow();
         EXPECT_TRUE(QTest::qWaitFor(
             [&editor] { return QApplication::activeWindow() == editor.window.get(); }));
         swatch.setFocus(Qt::TabFocusReason);
       },
       [&editor](Swatch&) { editor.window->Picker().channels[0].bar->setFocus(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Swatch& swatch = editor.window->SwatchAt(target.row, target.color);
    c.point(swatch);
    EXPECT_EQ(preview.View().MarkedCells(), std::vector<CellMask>{CellMask{1} << cell});
    EXPECT_TRUE(preview.View().MarkShown());
    const QRgb own = Argb(*SelectedCell(editor.store, target.row, target.color));
    EXPECT_EQ(ShownAt(preview.View(), target.pixel), LevelView::MarkColor(own));
    EXPECT_EQ(preview.UsageText(),
              QString("Line %1, color %2: %3 pixels use it, %4 in the foreground, %5 in the "
                      "background and %6 in sprites.")
                  .arg(target.row)
                  .arg(target.color)
                  .arg(usage.Foreground[cell] + usage.Background[cell] + usage.Sprites[cell])
                  .arg(usage.Foreground[cell])
                  .arg(usage.Background[cell])
                  .arg(usage.Sprites[cell]));
    c.leave(swatch);
    EXPECT_TRUE(preview.View().MarkedCells().empty());
    EXPECT_EQ(ShownAt(preview.View(), target.pixel), own);
    EXPECT_TRUE(preview.UsageText().isEmpty());
  }

  // A cell that no pixel of the act uses says so.
  for (int row = 1; row <= 3; ++row)
    for (int i = 0; i < 16; ++i) {
      const auto unused = static_cast<std::size_t>(row * 16 + i);
      if (usage.Foreground[unused] + usage.Background[unused] + usage.Sprites[unused] != 0)
        continue;
      preview.PointSwatch(row, i);
      EXPECT_EQ(preview.UsageText(),
                QString("Line %1, color %2: no pixel of this act uses it.").arg(row).arg(i));
      preview.PointSwatch(0, 0);
      return;
    }
  ADD_FAILURE() << "every cell is used; no unused cell to check";
}

TEST(LevelPreviewLive, PlanesShowTheForegroundTheBackgroundOrBoth)
{
  LevelEditor editor;
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  const SceneResult opened = OpenView(editor.bytes, editor.store, *preview.Act());
  ASSERT_NE(opened.Scene, nullptr);
  struct Case
  {
    Qt::Key key;
    PlaneView plane;
  };
  for (const Case c : {Case{Qt::Key_F, PlaneView::Foreground},
                       Case{Qt::Key_B, PlaneView::Background}, Case{Qt::Key_A, PlaneView::Both}}) {
    SCOPED_TRACE(static_cast<int>(c.plane));
    QTest::keyClick(&preview.View(), c.key);
    EXPECT_EQ(preview.Plane(), c.plane);
    const QPoint corner = preview.View().TopLeftPixel();
    std::vector<std::uint8_t> want(std::size_t{320} * 224);
    opened.Scene->ComposeView(static_cast<std::uint32_t>(corner.x()),
                              static_cast<std::uint32_t>(corner.y()), 320, 224, {c.plane, true},
                              want, 320);
    int differ = 0;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 320; ++x)
        differ += preview.View().ValueAt(corner + QPoint(x, y)) !=
                          want[static_cast<std::size_t>(y * 320 + x)]
                      ? 1
                      : 0;
    EXPECT_EQ(differ, 0);
    // What shows is what the planes say.
    const QImage grab = preview.View().viewport()->grab().toImage();
    const QPoint at = preview.View().ViewportPointOf(corner + QPoint(100, 60));
    EXPECT_EQ(grab.pixel(at), preview.View().Colors()[0].Colors[want[60 * 320 + 100]]);
  }
  EXPECT_EQ(editor.window->PreviewSettings().plane, PlaneView::Both);

  // The arrows scroll.
  const QPoint before = preview.View().TopLeftPixel();
  QTest::keyClick(&preview.View(), Qt::Key_Right);
  QTest::keyClick(&preview.View(), Qt::Key_Down);
  EXPECT_GT(preview.View().TopLeftPixel().x(), before.x());
  EXPECT_GT(preview.View().TopLeftPixel().y(), before.y());
}

TEST(LevelPreviewLive, AnEntryThatCannotBeDrawnShowsASentenceWhy)
{
  struct Case
  {
    const char* what;
    int game;
    bool lock_on;
    int entry;
    bool cut_image; // the file shortened after the load: its streams lie past its end
  };
  const Case cases[] = {
      {"no level palette", 3, true, 3, false},
      {"Sonic 3 zone in Sonic & Knuckles alone", 6, false, 13, false},
      {"image cut short since the load", 1, true, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticLevelOptions options;
    options.LockOn = c.lock_on;
    LevelEditor editor(c.game, options);
    editor.Choose(c.entry);
    if (c.cut_image)
      editor.WriteBytes(
          std::vector<std::uint8_t>(editor.bytes.begin(), editor.bytes.begin() + 0x400));
    LevelPreview& preview = editor.Open();
    EXPECT_EQ(preview.Act(), nullptr);
    std::string why;
    if (ViewsOfEntry(editor.store, static_cast<std::uint8_t>(c.entry), &why).empty())
      EXPECT_EQ(preview.Message().toStdString(), why);
    else
      EXPECT_TRUE(preview.Message().startsWith("Entry 5")) << preview.Message().toStdString();
    EXPECT_TRUE(editor.messages.empty());
    EXPECT_TRUE(preview.ActText().isEmpty());
  }
  // And the one for the Sonic 3 half, word for word.
  SyntheticLevelOptions alone;
  alone.LockOn = false;
  LevelEditor editor(6, alone);
  editor.Choose(13);
  EXPECT_EQ(editor.Open().Message(), "This zone's art is in the Sonic 3 half of a lock-on image.");
}

TEST(LevelPreviewLive, PaintsTheStartViewBeforeTheWholeActIsDrawn)
{
  SyntheticLevelOptions largest;
  largest.Largest = true; // 16384 x 2048 pixels: 512 regions
  LevelEditor editor(3, largest);
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  LevelView& view = preview.View();
  const QImage grab = view.viewport()->grab().toImage();
  EXPECT_TRUE(view.PaintComplete());
  EXPECT_GT(view.RegionsDrawn(), 0u);
  EXPECT_LE(view.RegionsDrawn(), 9u);

  // The start view, every pixel in the store's colors.
  const SceneResult opened = OpenView(editor.bytes, editor.store, *preview.Act());
  ASSERT_NE(opened.Scene, nullptr);
  const LevelScene& scene = *opened.Scene;
  std::vector<std::uint8_t> start(std::size_t{320} * 224);
  scene.ComposeView(scene.StartX(), scene.StartY(), 320, 224, {}, start, 320);
  const ViewColors colors = ColorsOfLines(editor.store, preview.Act()->Lines);
  int wrong = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 320; ++x) {
      const QPoint pixel(static_cast<int>(scene.StartX()) + x,
                         static_cast<int>(scene.StartY()) + y);
      wrong += grab.pixel(view.ViewportPointOf(pixel)) !=
                       colors[start[static_cast<std::size_t>(y * 320 + x)]]
                   ? 1
                   : 0;
    }
  EXPECT_EQ(wrong, 0);
  // Idle time draws around it, never the whole act.
  QTest::qWait(200);
  EXPECT_LT(view.RegionsDrawn(), 64u);
}

namespace {

// A visible pixel of a sprite of the object named `name`.
std::optional<QPoint> SpritePixelOf(const LevelPreview& preview, const std::string& name)
{
  const LevelView& view = preview.View();
  const QRect room = view.viewport()->rect();
  const QPoint first = view.TopLeftPixel();
  for (int y = first.y(); y < static_cast<int>(view.ViewHeight()); ++y)
    for (int x = first.x(); x < static_cast<int>(view.ViewWidth()); ++x) {
      const QPoint pixel(x, y);
      if (!room.contains(view.ViewportPointOf(pixel)))
        break;
      const std::optional<ScenePixel> info = view.PixelInfo(pixel);
      if (info && info->Layer == PixelLayer::Sprite && info->Object >= 0 &&
          view.Scene()->Objects().at(static_cast<std::size_t>(info->Object)).Name == name)
        return pixel;
    }
  return std::nullopt;
}

void Hover(LevelPreview& preview, QPoint pixel)
{
  const QPoint at = preview.View().ViewportPointOf(pixel);
  QWidget& port = *preview.View().viewport();
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port.mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&port, &move);
}

} // namespace

TEST(LevelPreviewLive, SpritesShowAndHideByKeyAndToolbarAndTheSessionKeepsTheChoice)
{
  LevelEditor editor(Sonic1SpriteImage(1));
  editor.Choose(5);
  LevelPreview* preview = &editor.Open();
  ASSERT_NE(preview->Act(), nullptr) << preview->Message().toStdString();
  EXPECT_TRUE(preview->SpritesShown());
  const std::optional<QPoint> sonic = SpritePixelOf(*preview, "Sonic");
  ASSERT_TRUE(sonic.has_value());
  const std::uint8_t with = *preview->View().ValueAt(*sonic);
  auto* action = preview->findChild<QAction*>("PreviewSprites");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isChecked());

  QTest::keyClick(&preview->View(), Qt::Key_S);
  EXPECT_FALSE(preview->SpritesShown());
  EXPECT_FALSE(action->isChecked());
  EXPECT_FALSE(preview->View().Layers().Sprites);
  EXPECT_NE(preview->View().PixelInfo(*sonic)->Layer, PixelLayer::Sprite);
  EXPECT_FALSE(SpritePixelOf(*preview, "Sonic").has_value());
  EXPECT_FALSE(editor.window->PreviewSettings().sprites);

  // Closed and opened again, the preview starts without them; the toolbar brings them back.
  preview->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_EQ(editor.window->Preview(), nullptr);
  preview = &editor.Open();
  EXPECT_FALSE(preview->SpritesShown());
  EXPECT_FALSE(preview->View().Layers().Sprites);
  action = preview->findChild<QAction*>("PreviewSprites");
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->isChecked());
  action->trigger();
  EXPECT_TRUE(preview->SpritesShown());
  EXPECT_EQ(preview->View().ValueAt(*sonic), with);
  EXPECT_TRUE(editor.window->PreviewSettings().sprites);
  EXPECT_TRUE(editor.messages.empty());
}

TEST(LevelPreviewLive, HoverNamesASpritesObjectAndTheStatusLineListsTheUnknownOnes)
{
  LevelEditor editor(Sonic1SpriteImage(2));
  editor.Choose(5);
  LevelPreview& preview = editor.Open();
  ASSERT_NE(preview.Act(), nullptr) << preview.Message().toStdString();
  struct Case
  {
    std::string name;
    QString says;
  };
  const Case cases[] = {{"Sonic", "Sonic at 256, 288. Pixel "},
                        {"monitor", "monitor (object 26) at 384, 304. Pixel "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QPoint> pixel = SpritePixelOf(preview, c.name);
    ASSERT_TRUE(pixel.has_value());
    Hover(preview, *pixel);
    EXPECT_TRUE(preview.PixelText().startsWith(c.says)) << preview.PixelText().toStdString();
    // The color comes first, as for any pixel.
    EXPECT_TRUE(preview.PixelText().contains(": red ")) << preview.PixelText().toStdString();
  }
  // A plane's pixel names no object.
  const std::optional<QPoint> plane =
      VisiblePixel(preview.View(), [](std::uint8_t) { return true; });
  ASSERT_TRUE(plane.has_value());
  if (preview.View().PixelInfo(*plane)->Layer != PixelLayer::Sprite) {
    Hover(preview, *plane);
    EXPECT_TRUE(preview.PixelText().startsWith("Pixel ")) << preview.PixelText().toStdString();
  }
  // The object no table knows has no pixel to point at: the status line counts it and its
  // tooltip says where it stands.
  EXPECT_EQ(preview.ObjectsText(), "Not drawn: 1 object the object table does not know (7F)");
  EXPECT_EQ(preview.ObjectsToolTip(), "Object 7F at 768, 320");

  // The usage line counts the sprites apart: the rings' colors (line 2) are sprite colors.
  const LevelScene& scene = *preview.View().Scene();
  const CellUsage& usage = scene.CountUsage().at(0);
  const auto cell =
      static_cast<std::size_t>(std::find_if(usage.Sprites.begin() + 17, usage.Sprites.begin() + 32,
                                            [](std::uint64_t n) { return n > 0; }) -
                               usage.Sprites.begin());
  ASSERT_LT(cell, 32u);
  preview.PointSwatch(1, static_cast<int>(cell % 16));
  EXPECT_TRUE(preview.UsageText().endsWith(QString("%1 in the background and %2 in sprites.")
                                               .arg(usage.Background[cell])
                                               .arg(usage.Sprites[cell])))
      << preview.UsageText().toStdString();
  EXPECT_TRUE(editor.messages.empty());
}
