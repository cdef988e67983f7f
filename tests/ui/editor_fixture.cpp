#include "tests/ui/editor_fixture.h"

#include <fstream>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include "model/color_codec.h"

Editor::Editor()
{
  rom = dir / "sonic.bin";
  unknown = dir / "other.bin";
  const RomImage image = BuildTestImage();
  image.WriteTo(rom);
  BuildTestImage(false).WriteTo(unknown);
  before = image.Bytes();
  std::ofstream(dir / "S1.DAT", std::ios::binary) << TestLabelText();
  window = std::make_unique<Main>(store, dir.Path());
  window->SetGamePrompt([this](std::string_view, std::string_view, std::string_view) {
    ++prompts;
    return std::string();
  });
  window->SetMessenger([this](QMessageBox::Icon, std::string_view title, std::string_view body) {
    messages.push_back(std::string(title) + "|" + std::string(body));
  });
}

void Editor::Load(const std::filesystem::path& path, std::string reply)
{
  window->SetRomChooser([path] { return std::optional<std::string>(path.string()); });
  window->SetGamePrompt([this, reply](std::string_view, std::string_view, std::string_view) {
    ++prompts;
    return reply;
  });
  window->SMLoad_Click();
}

void WhenModalOpens(std::function<void(QWidget&)> action)
{
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(*modal);
      return;
    }
    if (++*tries > 1000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal dialog opened";
    }
  });
  timer->start();
}

QColor PixelInWindow(const QWidget& widget, const QImage& grab)
{
  const QPoint centre = widget.mapTo(widget.window(), widget.rect().center());
  const qreal ratio = grab.devicePixelRatio();
  return grab.pixelColor(static_cast<int>(centre.x() * ratio),
                         static_cast<int>(centre.y() * ratio));
}
