#include "ui/level_preview.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>
#include <QVBoxLayout>

#include "model/hex_text.h"
#include "rom/rom_file.h"
#include "ui/level_view.h"
#include "ui/qt_text.h"

namespace {

int g_live_previews = 0;

// No cartridge is larger; a file that is, is read this far, and its tables then point outside
// what was read as they would point outside a short image.
constexpr std::uint64_t MAX_IMAGE_BYTES = 16u << 20;
// Acts kept decoded: the one shown and the one before, so that going back and forth between
// two acts or entries decodes nothing.
constexpr std::size_t DRAWN_KEPT = 2;
// Between the editor's window and the preview when it first opens beside it.
constexpr int WINDOW_GAP = 8;

constexpr char NO_IMAGE_TEXT[] =
    "No ROM image is loaded. Load one with File > Load ROM... and choose a palette: its "
    "level shows here.";
constexpr char NO_LEVEL_TEXT[] = "This palette is not used on a level.";

bool SameAct(const EntryView& a, const EntryView& b)
{
  return a.Zone == b.Zone && a.Act == b.Act && a.Slot == b.Slot && a.Name == b.Name;
}

ScreenColor ToScreen(std::uint32_t argb)
{
  // 0xAARRGGBB to 0x00BBGGRR.
  return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

// The system's keys for a standard command and these, each once: two equal shortcuts on one
// action would be ambiguous and neither would work.
QList<QKeySequence> Shortcuts(QKeySequence::StandardKey standard,
                              std::initializer_list<const char*> keys)
{
  QList<QKeySequence> all = QKeySequence::keyBindings(standard);
  for (const char* key : keys) {
    const QKeySequence sequence(key, QKeySequence::PortableText);
    if (!all.contains(sequence))
      all.append(sequence);
  }
  return all;
}

QString ZoomText(int zoom)
{
  // The multiplication sign as a character, not in the source's bytes: every compiler's
  // execution character set agrees on it then.
  return QString::number(zoom) + QChar(0x00D7);
}

} // namespace

namespace {

// A wrapped sentence that leaves the window's size to the picture: a label that wraps asks its
// layout for a height for each width, and the stack it shares with the picture would then take
// that height instead of the picture's.
class SentenceLabel final : public QLabel
{
public:
  using QLabel::QLabel;
  bool hasHeightForWidth() const override { return false; }
};

} // namespace

struct LevelPreview::Drawn
{
  EntryView act;
  std::shared_ptr<const LevelScene> scene;
};

LevelPreview::LevelPreview(const PaletteStore& store, PreviewMemory& memory, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_store(store), m_memory(memory)
{
  ++g_live_previews;
  setObjectName("LevelPreview");
  setWindowTitle(PREVIEW_TITLE);
  setAccessibleName(PREVIEW_TITLE);
  setAttribute(Qt::WA_DeleteOnClose);
  CreateWidgets();
  CreateActions();
}

LevelPreview::~LevelPreview()
{
  --g_live_previews;
}

int LevelPreview::LiveCount()
{
  return g_live_previews;
}

void LevelPreview::CreateWidgets()
{
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // What the picture is where it is not simply what the game shows; hidden otherwise.
  m_note = new QLabel(central);
  m_note->setObjectName("PreviewNote");
  m_note->setAccessibleName("About the picture");
  m_note->setTextFormat(Qt::PlainText);
  m_note->setWordWrap(true);
  m_note->setMargin(4);
  m_note->hide();
  column->addWidget(m_note);
  m_pages = new QStackedWidget(central);
  column->addWidget(m_pages, 1);
  setCentralWidget(central);

  m_view = new LevelView(m_pages);
  m_view->setObjectName("LevelView");
  m_view->setAccessibleName("Level picture");
  m_view->SetZoom(m_memory.zoom);
  m_pages->addWidget(m_view);

  m_message = new SentenceLabel(m_pages);
  m_message->setObjectName("PreviewMessage");
  m_message->setAccessibleName("Why no level shows");
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setMargin(24);
  m_pages->addWidget(m_message);

  m_act_label = new QLabel(this);
  m_act_label->setObjectName("PreviewAct");
  m_act_label->setAccessibleName("Act and zoom");
  m_pixel_label = new QLabel(this);
  m_pixel_label->setObjectName("PreviewPixel");
  m_pixel_label->setAccessibleName("Pixel under the pointer");
  m_usage_label = new QLabel(this);
  m_usage_label->setObjectName("PreviewUsage");
  m_usage_label->setAccessibleName("Pixels of the swatch");
  m_objects_label = new QLabel(this);
  m_objects_label->setObjectName("PreviewObjects");
  m_objects_label->setAccessibleName("Objects not drawn");
  m_objects_label->hide();
  for (QLabel* label : {m_act_label, m_pixel_label, m_usage_label, m_objects_label})
    label->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(m_pixel_label, 1);
  statusBar()->addWidget(m_usage_label, 1);
  statusBar()->addWidget(m_objects_label);
  statusBar()->addPermanentWidget(m_act_label);
  statusBar()->setSizeGripEnabled(true);

  connect(m_view, &LevelView::PixelPointed, this, &LevelPreview::PixelPointed);
  connect(m_view, &LevelView::PixelClicked, this, &LevelPreview::PixelClicked);
  connect(m_view, &LevelView::ZoomWheel, this, [this](int steps, QPoint anchor) {
    m_view->SetZoom(m_view->Zoom() + steps, anchor);
    m_memory.zoom = m_view->Zoom();
    UpdateActText();
  });
}

void LevelPreview::CreateActions()
{
  QToolBar* bar = addToolBar("View");
  bar->setObjectName("PreviewToolBar");
  bar->setAccessibleName("Preview tools");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);

  auto* acts_caption = new QLabel("Show: ", bar);
  m_acts_box = new QComboBox(bar);
  m_acts_box->setObjectName("PreviewActs");
  m_acts_box->setAccessibleName("What the palette paints");
  m_acts_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  acts_caption->setBuddy(m_acts_box);
  auto* acts = new QWidget(bar);
  auto* acts_layout = new QHBoxLayout(acts);
  acts_layout->setContentsMargins(0, 0, 8, 0);
  acts_layout->addWidget(acts_caption);
  acts_layout->addWidget(m_acts_box);
  m_acts_action = bar->addWidget(acts);
  m_acts_action->setVisible(false);
  connect(m_acts_box, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0)
      ShowAct(index);
  });

  struct PlaneAction
  {
    const char* name;
    const char* caption;
    const char* key;
    PlaneView plane;
  };
  const PlaneAction planes[] = {
      {"PreviewForeground", "&Foreground", "F", PlaneView::Foreground},
      {"PreviewBackground", "&Background", "B", PlaneView::Background},
      {"PreviewBoth", "Both &planes", "A", PlaneView::Both},
  };
  m_planes = new QActionGroup(this);
  m_planes->setExclusive(true);
  for (const PlaneAction& plane : planes) {
    QAction* action = bar->addAction(plane.caption);
    action->setObjectName(plane.name);
    action->setCheckable(true);
    action->setChecked(plane.plane == m_memory.plane);
    action->setShortcut(QKeySequence(plane.key));
    action->setToolTip(QString("%1 (%2)").arg(action->text().remove('&'), plane.key));
    m_planes->addAction(action);
    connect(action, &QAction::triggered, this, [this, view = plane.plane] { SetPlane(view); });
  }
  m_sprites = bar->addAction("&Sprites");
  m_sprites->setObjectName("PreviewSprites");
  m_sprites->setCheckable(true);
  m_sprites->setChecked(m_memory.sprites);
  m_sprites->setShortcut(QKeySequence("S"));
  m_sprites->setToolTip("Sprites: the character and the act's objects (S)");
  connect(m_sprites, &QAction::toggled, this, &LevelPreview::SetSprites);
  bar->addSeparator();

  QAction* zoom_out = bar->addAction("Zoom &out");
  zoom_out->setObjectName("PreviewZoomOut");
  zoom_out->setShortcuts(Shortcuts(QKeySequence::ZoomOut, {"Ctrl+-"}));
  zoom_out->setToolTip("Zoom out (Ctrl+minus, Ctrl+wheel)");
  connect(zoom_out, &QAction::triggered, this, [this] { SetZoom(m_view->Zoom() - 1); });
  QAction* zoom_in = bar->addAction("Zoom &in");
  zoom_in->setObjectName("PreviewZoomIn");
  // Ctrl+= too: on many keyboards "+" needs Shift over "=".
  zoom_in->setShortcuts(Shortcuts(QKeySequence::ZoomIn, {"Ctrl++", "Ctrl+="}));
  zoom_in->setToolTip("Zoom in (Ctrl+plus, Ctrl+wheel)");
  connect(zoom_in, &QAction::triggered, this, [this] { SetZoom(m_view->Zoom() + 1); });

  auto* close_action = new QAction("Close", this);
  close_action->setObjectName("PreviewClose");
  close_action->setShortcut(QKeySequence(Qt::Key_Escape));
  close_action->setShortcutContext(Qt::WindowShortcut);
  addAction(close_action);
  connect(close_action, &QAction::triggered, this, &QWidget::close);
}

bool LevelPreview::ChooserShown() const
{
  return m_acts_action->isVisible();
}

QString LevelPreview::Message() const
{
  return m_pages->currentWidget() == m_message ? m_message->text() : QString();
}

QString LevelPreview::ActText() const
{
  return m_act_label->text();
}

QString LevelPreview::PixelText() const
{
  return m_pixel_label->text();
}

QString LevelPreview::UsageText() const
{
  return m_usage_label->text();
}

QString LevelPreview::ObjectsText() const
{
  return m_objects_label->isHidden() ? QString() : m_objects_label->text();
}

QString LevelPreview::ObjectsToolTip() const
{
  return m_objects_label->toolTip();
}

QString LevelPreview::NoteText() const
{
  return m_note->isHidden() ? QString() : m_note->text();
}

const EntryView* LevelPreview::Act() const
{
  if (m_act < 0 || static_cast<std::size_t>(m_act) >= m_acts.size())
    return nullptr;
  return &m_acts[static_cast<std::size_t>(m_act)];
}

void LevelPreview::Refresh()
{
  if (m_entry == 0 || m_entry != m_store.SelectedEntry)
    FollowEntry();
  else
    Recolor();
}

void LevelPreview::ImageLoaded()
{
  m_image.reset();
  m_drawn.clear();
  m_entry = 0;
}

void LevelPreview::FollowEntry()
{
  m_entry = m_store.SelectedEntry;
  std::vector<EntryView> acts;
  QString why;
  if (m_store.GameType == 0 || m_store.RomPath.empty() || SelectedEntryRow(m_store) == nullptr) {
    why = NO_IMAGE_TEXT;
  } else {
    std::string why_not;
    acts = ViewsOfEntry(m_store, m_entry, &why_not);
    why = why_not.empty() ? QString(NO_LEVEL_TEXT) : FromStoreText(why_not);
  }
  // The same acts as before (a reload of the same entry): the act chosen stays.
  const bool same =
      acts.size() == m_acts.size() && std::equal(acts.begin(), acts.end(), m_acts.begin(), SameAct);
  const int keep = same && m_act >= 0 ? m_act : 0;
  m_acts = std::move(acts);
  {
    const QSignalBlocker blocker(m_acts_box);
    m_acts_box->clear();
    for (const EntryView& act : m_acts)
      m_acts_box->addItem(FromStoreText(act.Name));
  }
  m_acts_action->setVisible(m_acts.size() > 1);
  if (m_acts.empty()) {
    ShowMessage(why);
    return;
  }
  m_act = -1; // a new act: it opens on its start view
  ShowAct(keep);
}

void LevelPreview::ShowAct(int index)
{
  if (index < 0 || static_cast<std::size_t>(index) >= m_acts.size())
    return;
  const bool new_act = index != m_act;
  {
    const QSignalBlocker blocker(m_acts_box);
    m_acts_box->setCurrentIndex(index);
  }
  QString error;
  const Drawn* drawn = Draw(m_acts[static_cast<std::size_t>(index)], &error);
  if (drawn == nullptr) {
    ShowMessage(error);
    return;
  }
  m_act = index;
  if (m_view->Scene() != drawn->scene.get())
    m_view->SetScene(drawn->scene);
  m_view->SetLayers({m_memory.plane, m_memory.sprites});
  m_view->SetColors(ColorsOfScene(m_store, *drawn->scene));
  m_pages->setCurrentWidget(m_view);
  if (new_act)
    m_view->ScrollToPixel(
        QPoint(static_cast<int>(drawn->scene->StartX()), static_cast<int>(drawn->scene->StartY())));
  UpdateActText();
  UpdateObjectsText();
  const QString note = FromStoreText(m_acts[static_cast<std::size_t>(index)].Note);
  m_note->setText(note);
  m_note->setVisible(!note.isEmpty());
  ShowStatus(m_pixel_label, {});
  PointSwatch(m_pointed_row, m_pointed_index);
}

void LevelPreview::ShowMessage(const QString& text)
{
  m_act = -1;
  m_message->setText(text);
  m_pages->setCurrentWidget(m_message);
  m_view->SetScene(nullptr);
  m_view->SetMarkedCells({});
  m_note->hide();
  ShowStatus(m_pixel_label, {});
  ShowStatus(m_usage_label, {});
  UpdateActText();
  UpdateObjectsText();
}

const std::vector<std::uint8_t>* LevelPreview::Image(QString* error)
{
  if (m_image)
    return &*m_image;
  std::string reason;
  const std::optional<RomFile> file = RomFile::Open(m_store.RomPath, RomFile::Mode::Read, &reason);
  std::optional<std::uint64_t> size;
  if (file)
    size = file->Size();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (size)
    bytes = file->BytesAt(0, static_cast<std::size_t>(std::min(*size, MAX_IMAGE_BYTES)));
  if (!bytes) {
    *error =
        QString("The level cannot be drawn: the image %1 cannot be read (%2).")
            .arg(FromStoreText(m_store.RomPath),
                 reason.empty() ? QString("it is shorter than it was") : FromStoreText(reason));
    return nullptr;
  }
  m_image = std::move(*bytes);
  return &*m_image;
}

const LevelPreview::Drawn* LevelPreview::Draw(const EntryView& act, QString* error)
{
  const auto found = std::find_if(m_drawn.begin(), m_drawn.end(),
                                  [&act](const auto& drawn) { return SameAct(drawn->act, act); });
  if (found != m_drawn.end()) {
    std::rotate(m_drawn.begin(), found, found + 1);
    return m_drawn.front().get();
  }
  const std::vector<std::uint8_t>* image = Image(error);
  if (image == nullptr)
    return nullptr;
  ++m_draw_count;
  SceneResult result = OpenView(*image, m_store, act);
  if (!result.Error.empty()) {
    *error = FromStoreText(result.Error);
    return nullptr;
  }
  auto drawn = std::make_unique<Drawn>();
  drawn->act = act;
  drawn->scene = std::move(result.Scene);
  if (m_drawn.size() >= DRAWN_KEPT)
    m_drawn.pop_back();
  m_drawn.insert(m_drawn.begin(), std::move(drawn));
  return m_drawn.front().get();
}

const LevelScene* LevelPreview::Scene() const
{
  return m_act >= 0 && !m_drawn.empty() ? m_drawn.front()->scene.get() : nullptr;
}

void LevelPreview::Recolor()
{
  const LevelScene* scene = Scene();
  if (scene == nullptr)
    return;
  m_view->SetColors(ColorsOfScene(m_store, *scene));
  if (m_pointed_pixel)
    PixelPointed(m_pointed_pixel); // its levels may have changed
}

void LevelPreview::SetPlane(PlaneView plane)
{
  m_memory.plane = plane;
  for (QAction* action : m_planes->actions())
    if (action->objectName() == (plane == PlaneView::Foreground   ? "PreviewForeground"
                                 : plane == PlaneView::Background ? "PreviewBackground"
                                                                  : "PreviewBoth"))
      action->setChecked(true);
  m_view->SetLayers({plane, m_memory.sprites});
  if (m_pointed_pixel)
    PixelPointed(m_pointed_pixel);
}

void LevelPreview::SetSprites(bool shown)
{
  m_memory.sprites = shown;
  {
    const QSignalBlocker blocker(m_sprites);
    m_sprites->setChecked(shown);
  }
  m_view->SetLayers({m_memory.plane, shown});
  if (m_pointed_pixel)
    PixelPointed(m_pointed_pixel);
}

void LevelPreview::SetZoom(int zoom)
{
  m_view->SetZoom(zoom);
  m_memory.zoom = m_view->Zoom();
  UpdateActText();
}

void LevelPreview::ShowStatus(QLabel* label, const QString& text)
{
  label->setText(text);
  // An empty part of the status line leaves its room to the others.
  label->setVisible(!text.isEmpty());
}

void LevelPreview::UpdateObjectsText()
{
  const LevelScene* scene = Scene();
  QStringList unknown;
  std::vector<std::uint16_t> ids;
  if (scene != nullptr)
    for (const SceneObject& object : scene->Objects()) {
      if (object.Shown != ObjectShown::Unknown)
        continue;
      const QString id = QString("%1").arg(object.Id, 2, 16, QChar('0')).toUpper();
      unknown.append(QString("Object %1 at %2, %3").arg(id).arg(object.X).arg(object.Y));
      if (std::find(ids.begin(), ids.end(), object.Id) == ids.end())
        ids.push_back(object.Id);
    }
  QString text;
  if (scene != nullptr && !scene->SpriteProblem().empty())
    text = "Sprites not drawn: " + FromStoreText(scene->SpriteProblem());
  else if (!unknown.isEmpty()) {
    std::sort(ids.begin(), ids.end());
    // A few ids name the kinds; the tooltip has every object.
    constexpr std::size_t NAMED = 8;
    QStringList named;
    for (std::size_t i = 0; i < ids.size() && i < NAMED; ++i)
      named.append(QString("%1").arg(ids[i], 2, 16, QChar('0')).toUpper());
    if (ids.size() > NAMED)
      named.append(QString("and %1 more ids").arg(ids.size() - NAMED));
    text = QString("Not drawn: %1 %2 the object table does not know (%3)")
               .arg(unknown.size())
               .arg(unknown.size() == 1 ? "object" : "objects")
               .arg(named.join(", "));
  }
  m_objects_label->setText(text);
  m_objects_label->setToolTip(unknown.join("\n"));
  m_objects_label->setVisible(!text.isEmpty());
}

void LevelPreview::UpdateActText()
{
  const EntryView* act = Act();
  m_act_label->setText(
      act == nullptr
          ? QString()
          : QString("%1, zoom %2").arg(FromStoreText(act->Name), ZoomText(m_view->Zoom())));
}

int LevelPreview::RowOfScreenLine(std::size_t band, int line) const
{
  const LevelScene* scene = Scene();
  const PaletteEntry* selected = SelectedEntryRow(m_store);
  if (scene == nullptr || selected == nullptr || band >= scene->Bands().size() || line < 1 ||
      line > 4)
    return 0;
  const LineSource& source = scene->Bands()[band].Lines[static_cast<std::size_t>(line - 1)];
  if (source.Entry == 0 || source.Entry >= ENTRY_ROWS)
    return 0;
  // Entries that share their colors share a slot; the grid shows the selected entry's.
  if (m_store.Entries[source.Entry].Slot != selected->Slot)
    return 0;
  return source.Line;
}

std::vector<int> LevelPreview::ScreenLinesOfRow(std::size_t band, int row) const
{
  std::vector<int> lines;
  for (int line = 1; line <= 4; ++line)
    if (row != 0 && RowOfScreenLine(band, line) == row)
      lines.push_back(line);
  return lines;
}

void LevelPreview::PixelPointed(std::optional<QPoint> pixel)
{
  m_pointed_pixel = pixel;
  const LevelScene* scene = Scene();
  const std::optional<ScenePixel> info =
      pixel && scene != nullptr ? m_view->PixelInfo(*pixel) : std::nullopt;
  if (!info) {
    ShowStatus(m_pixel_label, {});
    emit SwatchPointed(0, 0);
    return;
  }
  // A transparent pixel shows the backdrop: line 3, color 0, unless the screen sets another.
  const ColorBand& band = scene->Bands()[info->Band];
  const bool backdrop = info->Value == PIXEL_TRANSPARENT;
  const int cell = backdrop ? band.Backdrop % PIXEL_TRANSPARENT : info->Value;
  const int line = cell / 16 + 1;
  const int color = cell % 16;
  const LineSource& source = band.Lines[static_cast<std::size_t>(line - 1)];
  const CodeColors& code = band.Code[static_cast<std::size_t>(line - 1)];
  QString text = QString("Pixel %1, %2: %3line %4, color %5")
                     .arg(pixel->x())
                     .arg(pixel->y())
                     .arg(backdrop ? "backdrop, " : "")
                     .arg(line)
                     .arg(color);
  // A color the game's code writes from outside the table shows as written, no entry's.
  const CellPatch* patch = PatchOfCell(band, static_cast<std::uint8_t>(cell));
  const PaletteColor patched = patch != nullptr
                                   ? DecodeColorWord(static_cast<std::uint8_t>(patch->Color >> 8),
                                                     static_cast<std::uint8_t>(patch->Color & 0xFF))
                                   : PaletteColor{};
  const PaletteColor* levels = patch != nullptr ? &patched
                               : source.Entry != 0 && source.Entry < ENTRY_ROWS
                                   ? SlotCell(m_store, m_store.Entries[source.Entry].Slot,
                                              source.Line, static_cast<std::size_t>(color))
                                   : nullptr;
  if ((code.Mask >> color) & 1u) {
    // A color the game's own code sets, from no palette entry.
    const std::uint16_t word = code.Words[static_cast<std::size_t>(color)];
    const PaletteColor fixed =
        DecodeColorWord(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word));
    ShowStatus(m_pixel_label, text + QString(": red %1, green %2, blue %3 (the game's code, at %4)")
                                         .arg(fixed.Red)
                                         .arg(fixed.Green)
                                         .arg(fixed.Blue)
                                         .arg(FromStoreText(HexText(code.At))));
    emit SwatchPointed(0, 0);
    return;
  }
  if (levels == nullptr)
    text += ": no palette fills this line";
  else
    text += QString(": red %1, green %2, blue %3")
                .arg(levels->Red)
                .arg(levels->Green)
                .arg(levels->Blue);
  const int row = patch != nullptr ? 0 : RowOfScreenLine(info->Band, line);
  if (patch != nullptr)
    text += " (written by the game's code, no palette's)";
  else if (levels != nullptr && row == 0)
    text += QString(" (palette %1, line %2)").arg(source.Entry).arg(source.Line);
  // On a sprite, the object it draws comes first: a narrow window cuts the line's end.
  if (info->Layer == PixelLayer::Sprite && info->Object >= 0 &&
      static_cast<std::size_t>(info->Object) < scene->Objects().size()) {
    const SceneObject& object = scene->Objects()[static_cast<std::size_t>(info->Object)];
    QString named = FromStoreText(object.Name);
    if (!object.Character)
      named +=
          QString(" (object %1)").arg(QString("%1").arg(object.Id, 2, 16, QChar('0')).toUpper());
    text = QString("%1 at %2, %3. ").arg(named).arg(object.X).arg(object.Y) + text;
  }
  ShowStatus(m_pixel_label, text);
  emit SwatchPointed(row, row != 0 ? color : 0);
}

void LevelPreview::PixelClicked(QPoint pixel)
{
  const std::optional<ScenePixel> info = m_view->PixelInfo(pixel);
  if (!info || info->Band >= m_view->Colors().size())
    return;
  emit ColorPicked(ToScreen(m_view->Colors()[info->Band].Colors[info->Value]));
}

void LevelPreview::PointSwatch(int row, int index)
{
  m_pointed_row = row;
  m_pointed_index = index;
  const LevelScene* scene = Scene();
  if (row == 0 || scene == nullptr) {
    m_view->SetMarkedCells({});
    ShowStatus(m_usage_label, {});
    return;
  }
  // The cells the swatch paints, band by band, and their pixels (counted once per act).
  std::vector<CellMask> cells(scene->Bands().size(), 0);
  std::uint64_t foreground = 0;
  std::uint64_t background = 0;
  std::uint64_t sprites = 0;
  const std::vector<CellUsage>& usage = scene->CountUsage();
  for (std::size_t band = 0; band < cells.size(); ++band)
    for (const int line : ScreenLinesOfRow(band, row)) {
      // A color the game's code sets shows no cell of the entry.
      if ((scene->Bands()[band].Code[static_cast<std::size_t>(line - 1)].Mask >> index) & 1u)
        continue;
      const auto cell = static_cast<std::size_t>((line - 1) * 16 + index);
      cells[band] |= CellMask{1} << cell;
      foreground += usage[band].Foreground[cell];
      background += usage[band].Background[cell];
      sprites += usage[band].Sprites[cell];
    }
  const bool on_lines =
      std::any_of(cells.begin(), cells.end(), [](CellMask mask) { return mask != 0; });
  m_view->SetMarkedCells(std::move(cells));
  const QString swatch = QString("Line %1, color %2").arg(row).arg(index);
  if (!on_lines)
    ShowStatus(m_usage_label, swatch + ": not on this act's screen lines.");
  else if (foreground + background + sprites == 0)
    ShowStatus(m_usage_label, swatch + ": no pixel of this act uses it.");
  else
    ShowStatus(m_usage_label, QString("%1: %2 pixels use it, %3 in the foreground, %4 in the "
                                      "background and %5 in sprites.")
                                  .arg(swatch)
                                  .arg(foreground + background + sprites)
                                  .arg(foreground)
                                  .arg(background)
                                  .arg(sprites));
}

void LevelPreview::ShowWindow()
{
  if (!m_placed) {
    m_placed = true;
    if (!m_memory.geometry.isEmpty()) {
      restoreGeometry(m_memory.geometry);
    } else {
      // The start view whole, as far as the screen has room (a window that shows itself is
      // given at most two thirds of the screen otherwise).
      QSize wanted = sizeHint();
      if (const QScreen* screen =
              parentWidget() != nullptr ? parentWidget()->screen() : this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size());
      resize(wanted);
      // Beside the editor's window, where the screen has room: both stay in view.
      if (QWidget* editor = parentWidget()) {
        const QRect beside(editor->frameGeometry().topRight() + QPoint(WINDOW_GAP, 0), size());
        const QScreen* screen = editor->screen();
        if (screen != nullptr && screen->availableGeometry().contains(beside))
          move(beside.topLeft());
      }
    }
  }
  show();
  raise();
  activateWindow();
  m_view->setFocus(Qt::ActiveWindowFocusReason);
}

void LevelPreview::closeEvent(QCloseEvent* event)
{
  m_memory.geometry = saveGeometry();
  m_memory.zoom = m_view->Zoom();
  emit SwatchPointed(0, 0);
  QMainWindow::closeEvent(event);
}
