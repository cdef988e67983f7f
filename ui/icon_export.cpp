// Writes the window icon's images for the desktop's icon theme, so that the installed icon
// and the window's own icon are one drawing: PNG files at the theme's usual sizes and a
// scalable SVG.

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "ui/app_icon.h"

int main(int argc, char* argv[])
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString dir = QString("%1x%1/apps").arg(size);
    if (!root.mkpath(dir) || !AppIconImage(size).save(root.filePath(dir + "/quorvex-pal.png"))) {
      std::fprintf(stderr, "cannot write the %dx%d icon\n", size, size);
      return 1;
    }
  }
  QFile svg(root.filePath("scalable/apps/quorvex-pal.svg"));
  if (!root.mkpath("scalable/apps") || !svg.open(QIODevice::WriteOnly) ||
      svg.write(AppIconSvg().toUtf8()) < 0) {
    std::fprintf(stderr, "cannot write the scalable icon\n");
    return 1;
  }
  return 0;
}
