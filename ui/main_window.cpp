#include "ui/main_window.h"

#include <string_view>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "ui/app_icon.h"
#include "ui/color_panel.h"
#include "ui/message_box.h"
#include "ui/picker_scroll_bar.h"
#include "ui/play_test_copy.h"
#include "ui/qt_text.h"
#include "ui/swatch.h"
#include "ui/swatch_description.h"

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
  const char* box_accessible_name;
  QRect caption_rect;
  int top;
  int max_length;
};

constexpr std::array<ChannelLayout, 3> CHANNELS = {{
    {"Red:", "S3KRL", "S3KR", "S3KRT", "Red level", Twips(360, 120, 495, 255), 120, 3},
    {"Green:", "S3KGL", "S3KG", "S3KGT", "Green level", Twips(240, 480, 615, 255), 480, 2},
    {"Blue:", "S3KBL", "S3KB", "S3KBT", "Blue level", Twips(360, 840, 495, 255), 840, 2},
}};

constexpr std::array<const char*, SWATCH_ROWS> ROW_NAMES = {"PAL1", "PAL2", "PAL3", "PAL4"};
constexpr std::array<const char*, SWATCH_ROWS> CAPTION_NAMES = {"PAL1L", "PAL2L", "PAL3L", "PAL4L"};
constexpr std::array<int, SWATCH_ROWS> CAPTION_TOPS = {1800, 2640, 3480, 4320};
constexpr std::array<int, SWATCH_ROWS> ROW_TOPS = {2040, 2880, 3720, 4560};

} // namespace

Main::Main(PaletteStore& store, std::filesystem::path program_dir, QWidget* parent)
    : QMainWindow(parent), m_store(store), m_program_dir(std::move(program_dir))
{
  SetGamePrompt({});
  SetRomChooser({});
  SetMessenger({});
  SetEmulatorAccess({});
  CreateWidgets();
  CreateMenus();
  ConnectWidgets();
  Form_Load();
}

Main::~Main()
{
  // The controls are deleted after this object has stopped being a Main; what they say on the
  // way out (a swatch losing the focus, the preview closing) must not reach it.
  for (const auto& row : m_swatches)
    for (Swatch* swatch : row)
      swatch->disconnect(this);
  if (m_preview != nullptr) {
    m_preview->disconnect(this);
    delete m_preview;
  }
}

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
  // A ROM image dropped on the window is loaded (main_window_commands.cpp).
  setAcceptDrops(true);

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
    m_boxes[k]->setAccessibleName(channel.box_accessible_name);
    m_boxes[k]->setAlignment(Qt::AlignCenter);
    m_boxes[k]->setMaxLength(channel.max_length);
    m_boxes[k]->setGeometry(Twips(5640, channel.top, 975, 285));
    // A file dropped here opens, as anywhere on the window, instead of typing its name.
    m_boxes[k]->setAcceptDrops(false);
    m_boxes[k]->installEventFilter(this);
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
      // A click gives the swatch the focus; Tab reaches one swatch of the grid (MakeTabStop).
      swatch->setFocusPolicy(Qt::ClickFocus);
      const int line = static_cast<int>(row) + 1;
      const int color = static_cast<int>(i);
      swatch->SetDescriptionSource([this, line, color] {
        return QString::fromStdString(SwatchDescription(m_store, line, color));
      });
      m_swatches[row][i] = swatch;
    }
  }
  MakeTabStop(*m_swatches[0][0]);

  // Keyboard order: the picker channel by channel, the palette list, then the grid.
  QWidget* previous = m_bars[0];
  for (QWidget* next : {static_cast<QWidget*>(m_boxes[0]), static_cast<QWidget*>(m_bars[1]),
                        static_cast<QWidget*>(m_boxes[1]), static_cast<QWidget*>(m_bars[2]),
                        static_cast<QWidget*>(m_boxes[2]), static_cast<QWidget*>(m_pallist)}) {
    setTabOrder(previous, next);
    previous = next;
  }
  for (const auto& row : m_swatches)
    for (Swatch* swatch : row) {
      setTabOrder(previous, swatch);
      previous = swatch;
    }
}

void Main::CreateMenus()
{
  using Handler = void (Main::*)();
  // The handlers of MENUS' commands, menu by menu, in the same order.
  const std::array<std::array<Handler, MAX_MENU_COMMANDS>, MENUS.size()> handlers = {{
      {&Main::SMLoad_Click, &Main::SMSave_Click, &Main::SMExit_Click, nullptr},
      {&Main::SMCopy_Click, &Main::SMPaste_Click, &Main::SMUndo_Click, &Main::SMRedo_Click},
      {&Main::SMPreview_Click, &Main::SMPlayTest_Click, &Main::SMEmulator_Click, nullptr},
      {&Main::SMUse_Click, &Main::SMAbout_Click, nullptr, nullptr},
  }};
  for (std::size_t m = 0; m < MENUS.size(); ++m) {
    const MenuLayout& layout = MENUS[m];
    QMenu* menu = menuBar()->addMenu(layout.caption);
    menu->setObjectName(layout.name);
    for (std::size_t k = 0; k < layout.count; ++k) {
      const MenuCommand& command = layout.commands[k];
      if (command.separator_before)
        menu->addSeparator();
      QAction* action = menu->addAction(command.caption);
      action->setObjectName(command.name);
      QList<QKeySequence> shortcuts;
      for (const char* shortcut : {command.shortcut, command.other_shortcut})
        if (shortcut != nullptr)
          shortcuts << QKeySequence(shortcut, QKeySequence::PortableText);
      action->setShortcuts(shortcuts);
      // The handler runs after the menu has closed, as a click event of its own.
      connect(action, &QAction::triggered, this, handlers[m][k]);
      if (command.name == std::string_view("SMUndo"))
        m_undo = action;
      if (command.name == std::string_view("SMRedo"))
        m_redo = action;
    }
  }
  UpdateUndoActions();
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
      const int line = static_cast<int>(row) + 1;
      connect(swatch, &Swatch::MoveFocus, this, [this, line, index](int rows, int columns) {
        MoveSwatchFocus(line, index, rows, columns);
      });
      connect(swatch, &Swatch::FocusEntered, this, [this, swatch] { MakeTabStop(*swatch); });
      ConnectSwatchToPreview(*swatch);
    }
}

void Main::Form_Load()
{
  m_open_rom.folder = FirstRomFolder(QFileInfo(m_program_dir).absoluteFilePath());
  InitTables(m_store);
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
