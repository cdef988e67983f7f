#include "ui/main_window.h"

#include <cstdio>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "model/color_codec.h"
#include "model/numeric_value.h"
#include "ui/qt_toolkit.h"

namespace {

// Places in device-independent pixels: the layout's twips divided by 15.
constexpr int TWIPS_PER_PIXEL = 15;
constexpr QRect Twips(int left, int top, int width, int height)
{
  return QRect(left / TWIPS_PER_PIXEL, top / TWIPS_PER_PIXEL, width / TWIPS_PER_PIXEL,
               height / TWIPS_PER_PIXEL);
}

struct ChannelLayout
{
  const char* caption;
  const char* caption_name;
  const char* bar_name;
  const char* box_name;
  QRect caption_rect;
  int top;
  int max_length;
};

constexpr std::array<ChannelLayout, 3> CHANNELS = {{
    {"Red:", "S3KRL", "S3KR", "S3KRT", Twips(360, 120, 495, 255), 120, 3},
    {"Green:", "S3KGL", "S3KG", "S3KGT", Twips(240, 480, 615, 255), 480, 2},
    {"Blue:", "S3KBL", "S3KB", "S3KBT", Twips(360, 840, 495, 255), 840, 2},
}};

constexpr std::array<const char*, SWATCH_ROWS> ROW_NAMES = {"PAL1", "PAL2", "PAL3", "PAL4"};
constexpr std::array<const char*, SWATCH_ROWS> CAPTION_NAMES = {"PAL1L", "PAL2L", "PAL3L", "PAL4L"};
constexpr std::array<int, SWATCH_ROWS> CAPTION_TOPS = {1800, 2640, 3480, 4320};
constexpr std::array<int, SWATCH_ROWS> ROW_TOPS = {2040, 2880, 3720, 4560};

const std::string& LineLabel(const PaletteEntry& entry, int line)
{
  switch (line) {
  case 1:
    return entry.LineLabel1;
  case 2:
    return entry.LineLabel2;
  case 3:
    return entry.LineLabel3;
  default:
    return entry.LineLabel4;
  }
}

} // namespace

std::string SwatchDescription(const PaletteStore& store, int line, int color)
{
  char head[48];
  std::snprintf(head, sizeof head, "Line %d, color %d", line, color);
  const PaletteEntry* entry = SelectedEntryRow(store);
  if (store.GameType == 0 || store.SelectedEntry == 0 || entry == nullptr)
    return std::string(head) + " \u2014 no palette loaded";
  // Row 1 always shows the store; rows beyond the line count show the marker.
  if (line > 1 && entry->LineCount < line)
    return std::string(head) + " \u2014 not in this palette";
  const PaletteColor* cell = SelectedCell(store, line, color);
  if (cell == nullptr)
    return head;
  const ColorWord word = EncodeColorWord(*cell);
  const long long offset = static_cast<long long>(entry->Address) + 32LL * (line - 1) + 2LL * color;
  char tail[96];
  std::snprintf(tail, sizeof tail, " \u2014 R%d G%d B%d \u2014 offset 0x%04llX \u2014 %02X%02X",
                cell->Red, cell->Green, cell->Blue, offset, word.First, word.Second);
  return std::string(head) + tail;
}

Main::Main(PaletteStore& store, std::filesystem::path program_dir, QWidget* parent)
    : QMainWindow(parent), m_store(store), m_program_dir(std::move(program_dir))
{
  SetGamePrompt({});
  SetRomChooser({});
  SetMessenger({});
  CreateWidgets();
  CreateMenus();
  ConnectWidgets();
  Form_Load();
}

Main::~Main() = default;

void Main::SetGamePrompt(GamePrompt prompt)
{
  m_prompt = prompt ? std::move(prompt) : MakeInputDialogPrompt(this);
}

void Main::SetRomChooser(RomChooser chooser)
{
  m_choose_rom = chooser ? std::move(chooser) : [this] { return RunOpenRom(); };
}

void Main::SetMessenger(Messenger messenger)
{
  if (messenger)
    m_show_message = std::move(messenger);
  else
    m_show_message = [this](QMessageBox::Icon icon, std::string_view title, std::string_view body) {
      ShowMessageBox(this, icon, title, body);
    };
}

void Main::CreateWidgets()
{
  setObjectName("Main");
  setWindowTitle(WINDOW_CAPTION);
  setWindowIcon(AppIcon());
  // Minimize and close, no maximize: the window has one fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  m_client = new QWidget(this);
  m_client->setObjectName("client");
  m_client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
  setCentralWidget(m_client);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  for (std::size_t k = 0; k < CHANNELS.size(); ++k) {
    const ChannelLayout& channel = CHANNELS[k];
    auto* caption = new QLabel(channel.caption, m_client);
    caption->setObjectName(channel.caption_name);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(channel.caption_rect);

    m_bars[k] = new PickerScrollBar(m_client);
    m_bars[k]->setObjectName(channel.bar_name);
    m_bars[k]->setGeometry(Twips(840, channel.top, 4695, 255));

    m_boxes[k] = new QLineEdit("0", m_client);
    m_boxes[k]->setObjectName(channel.box_name);
    m_boxes[k]->setAlignment(Qt::AlignCenter);
    m_boxes[k]->setMaxLength(channel.max_length);
    m_boxes[k]->setGeometry(Twips(5640, channel.top, 975, 285));
    caption->setBuddy(m_bars[k]);
  }

  m_sample = new ColorPanel(0x00000000u, m_client);
  m_sample->setObjectName("Sample");
  m_sample->setGeometry(Twips(6720, 120, 975, 975));
  m_sample->setAccessibleName("Sample");

  m_picker.channels = {{
      {m_bars[0], m_boxes[0], &PaletteColor::Red},
      {m_bars[1], m_boxes[1], &PaletteColor::Green},
      {m_bars[2], m_boxes[2], &PaletteColor::Blue},
  }};
  m_picker.sample = m_sample;

  m_pallist = new QComboBox(m_client);
  m_pallist->setObjectName("PALLIST");
  m_pallist->setEditable(false);
  m_pallist->setMaxVisibleItems(20);
  m_pallist->setGeometry(Twips(120, 1320, 7695, 315));
  m_pallist->setAccessibleName("Palette");
  m_list = std::make_unique<ComboPaletteList>(*m_pallist,
                                              [this](int position) { PALLIST_Click(position); });

  for (std::size_t row = 0; row < SWATCH_ROWS; ++row) {
    m_captions[row] = new QLabel("None", m_client);
    m_captions[row]->setObjectName(CAPTION_NAMES[row]);
    m_captions[row]->setTextFormat(Qt::PlainText);
    m_captions[row]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_captions[row]->setGeometry(Twips(120, CAPTION_TOPS[row], 7695, 255));
    for (std::size_t i = 0; i < SWATCHES_PER_ROW; ++i) {
      auto* swatch = new Swatch(static_cast<int>(i), m_client);
      swatch->setObjectName(ROW_NAMES[row]);
      swatch->setAccessibleName(QString("Line %1, color %2").arg(row + 1).arg(i));
      swatch->setGeometry(Twips(120 + 480 * static_cast<int>(i), ROW_TOPS[row], 480, 480));
      const int line = static_cast<int>(row) + 1;
      const int color = static_cast<int>(i);
      swatch->SetToolTipSource([this, line, color] {
        return QString::fromStdString(SwatchDescription(m_store, line, color));
      });
      m_swatches[row][i] = swatch;
    }
  }

  // Keyboard order: the picker channel by channel, then the palette list.
  QWidget* previous = m_bars[0];
  for (QWidget* next : {static_cast<QWidget*>(m_boxes[0]), static_cast<QWidget*>(m_bars[1]),
                        static_cast<QWidget*>(m_boxes[1]), static_cast<QWidget*>(m_bars[2]),
                        static_cast<QWidget*>(m_boxes[2]), static_cast<QWidget*>(m_pallist)}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void Main::CreateMenus()
{
  struct Command
  {
    const char* name;
    const char* caption;
    void (Main::*handler)();
  };
  struct MenuLayout
  {
    const char* name;
    const char* caption;
    std::array<Command, 3> commands;
    std::size_t count;
  };
  const std::array<MenuLayout, 3> menus = {{
      {"MFile",
       "&File",
       {{{"SMLoad", "&Load ROM...", &Main::SMLoad_Click},
         {"SMSave", "&Save changes", &Main::SMSave_Click},
         {"SMExit", "&Exit", &Main::SMExit_Click}}},
       3},
      {"MEdit",
       "&Edit",
       {{{"SMCopy", "&Copy", &Main::SMCopy_Click},
         {"SMPaste", "&Paste", &Main::SMPaste_Click},
         {nullptr, nullptr, nullptr}}},
       2},
      {"MHelp",
       "&Help",
       {{{"SMUse", "&How to use ?", &Main::SMUse_Click},
         {"SMAbout", "&About...", &Main::SMAbout_Click},
         {nullptr, nullptr, nullptr}}},
       2},
  }};
  for (const MenuLayout& layout : menus) {
    QMenu* menu = menuBar()->addMenu(layout.caption);
    menu->setObjectName(layout.name);
    for (std::size_t k = 0; k < layout.count; ++k) {
      const Command& command = layout.commands[k];
      QAction* action = menu->addAction(command.caption);
      action->setObjectName(command.name);
      // The handler runs after the menu has closed, as a click event of its own.
      connect(action, &QAction::triggered, this, command.handler);
    }
  }
}

void Main::ConnectWidgets()
{
  connect(m_bars[0], &QScrollBar::valueChanged, this, &Main::S3KR_Change);
  connect(m_bars[1], &QScrollBar::valueChanged, this, &Main::S3KG_Change);
  connect(m_bars[2], &QScrollBar::valueChanged, this, &Main::S3KB_Change);
  // textChanged, not textEdited: the system's own changes raise the handler too.
  connect(m_boxes[0], &QLineEdit::textChanged, this, &Main::S3KRT_Change);
  connect(m_boxes[1], &QLineEdit::textChanged, this, &Main::S3KGT_Change);
  connect(m_boxes[2], &QLineEdit::textChanged, this, &Main::S3KBT_Change);
  // A user's choice; the list adapter blocks this signal while loading fills the list.
  connect(m_pallist, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (position >= 0)
      PALLIST_Click(position);
  });

  using Handler = void (Main::*)(std::int16_t, std::int16_t);
  const std::array<Handler, SWATCH_ROWS> handlers = {&Main::PAL1_MouseDown, &Main::PAL2_MouseDown,
                                                     &Main::PAL3_MouseDown, &Main::PAL4_MouseDown};
  for (std::size_t row = 0; row < SWATCH_ROWS; ++row)
    for (Swatch* swatch : m_swatches[row]) {
      const Handler handler = handlers[row];
      const auto index = static_cast<std::int16_t>(swatch->Index());
      connect(swatch, &Swatch::MouseDown, this, [this, handler, index](int button) {
        (this->*handler)(index, static_cast<std::int16_t>(button));
      });
    }
}

void Main::Form_Load()
{
  m_open_rom_directory = QString::fromStdString(m_program_dir.string());
  InitTables(m_store);
}

void Main::PALLIST_Click(int position)
{
  if (auto entry = ToUnsigned8(static_cast<std::int64_t>(position) + 1))
    m_store.SelectedEntry = *entry;
  for (int line = 1; line <= SWATCH_ROWS; ++line)
    if (const PaletteEntry* row = SelectedEntryRow(m_store))
      m_captions[static_cast<std::size_t>(line - 1)]->setText(FromStoreText(LineLabel(*row, line)));
  ShowPalette();
}

void Main::ShowPalette()
{
  const PaletteEntry* entry = SelectedEntryRow(m_store);
  const int line_count = entry != nullptr ? entry->LineCount : 0;
  for (std::size_t i = 0; i < SWATCHES_PER_ROW; ++i)
    for (std::size_t row = 0; row < SWATCH_ROWS; ++row) {
      const int line = static_cast<int>(row) + 1;
      if (line > 1 && line_count < line) {
        m_swatches[row][i]->SetColor(MARKER_COLOR);
        continue;
      }
      if (const PaletteColor* cell = SelectedCell(m_store, line, static_cast<int>(i)))
        m_swatches[row][i]->SetColor(ToScreenColor(*cell, m_store.Levels));
    }
}

void Main::S3KR_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Red);
}
void Main::S3KG_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Green);
}
void Main::S3KB_Change()
{
  ScrollBarChange(m_store, m_picker, Channel::Blue);
}
void Main::S3KRT_Change()
{
  TextBoxChange(m_picker, Channel::Red);
}
void Main::S3KGT_Change()
{
  TextBoxChange(m_picker, Channel::Green);
}
void Main::S3KBT_Change()
{
  TextBoxChange(m_picker, Channel::Blue);
}

void Main::PAL1_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(1, index, button);
}
void Main::PAL2_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(2, index, button);
}
void Main::PAL3_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(3, index, button);
}
void Main::PAL4_MouseDown(std::int16_t index, std::int16_t button)
{
  SwatchMouseDown(4, index, button);
}

void Main::SwatchMouseDown(std::uint8_t row, std::int16_t index, std::int16_t button)
{
  if (index < 0 || index >= SWATCHES_PER_ROW)
    return;
  Swatch& swatch = SwatchAt(row, index);
  if (button == 1) {
    StoreColor(row, index);
    if (const PaletteColor* cell = SelectedCell(m_store, row, index))
      swatch.SetColor(ToScreenColor(*cell, m_store.Levels));
  }
  if (button == 2)
    PickColor(static_cast<std::int32_t>(swatch.Color()));
}

void Main::StoreColor(std::uint8_t row, std::int16_t index)
{
  ::StoreColor(m_store, m_picker, row, index);
}

void Main::PickColor(std::int32_t color)
{
  ::PickColor(m_picker, color);
}

Swatch& Main::SwatchAt(int row, int index) const
{
  return *m_swatches[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(index)];
}

QLabel& Main::LineCaption(int row) const
{
  return *m_captions[static_cast<std::size_t>(row - 1)];
}

PaletteList& Main::List() const
{
  return *m_list;
}
